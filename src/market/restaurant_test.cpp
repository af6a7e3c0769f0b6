// Miles' restaurant: what each order charges and does to the record, and which keys do what.
// The screens word for word are golden files of the end-to-end tests
// (tests/golden/screens/restaurant_*.screen).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

// Enters the market, opens the restaurant, runs the keys after its arrival MORE, leaves it and
// the market. Returns the transcript.
std::string VisitRestaurant(HostFixture& host, std::string_view keys) {
  // For "bayyk" the door gets "ykekbayyklkgk": y and e walk in, l and g walk out, and each k
  // outside the order answers a MORE. An order must therefore end back at the restaurant's menu,
  // or the l that follows is taken as some other answer.
  EXPECT_EQ(host.RunDoor("ykek" + std::string(keys) + "lkgk"), 0);
  return host.Transcript();
}

// The price as the charge line shows it.
std::string Charge(std::string_view price) { return "$`5" + std::string(price) + "`% please."; }

// The sample caller has Level 3 and 1000 gold, so the charge is 3 * 20 + 50 = 110 and 890 remain.
// The fries question comes before the purchase question, hence the two y keys.
TEST(RestaurantTest, AHamburgerWithFriesChargesBothAndAppliesBoth) {
  HostFixture host;
  const std::string visit = VisitRestaurant(host, "bayyk");
  EXPECT_NE(visit.find(Charge("110")), std::string::npos) << visit;
  const PlayerRecord player = host.ReadPlayer(0);
  EXPECT_EQ(player.Gold, 890);
  EXPECT_EQ(player.HitPoints, 50);
  EXPECT_EQ(player.Experience, 110);
}

// Level multiplies every dish price, so 0 makes all five read 0. The key 0 picks no dish and leads
// back to the menu.
TEST(RestaurantTest, LevelZeroMenuReadsZeroEverywhere) {
  HostFixture host;
  PlayerRecord player = testing::SamplePlayer(1);
  player.Level = 0;
  host.WritePlayer(0, player);
  const std::string visit = VisitRestaurant(host, "b0");
  size_t zero_prices = 0;
  // The pattern takes in the last dot, the colour code `5 and the line end, so a price such as 10
  // cannot match.
  for (size_t at = visit.find(".`50\n"); at != std::string::npos;
       at = visit.find(".`50\n", at + 1)) {
    ++zero_prices;
  }
  EXPECT_EQ(zero_prices, 5u) << visit;
}

// One order each: the record afterwards must equal the record before with exactly these changes.
TEST(RestaurantTest, OrdersChargeThePriceAndApplyTheEffect) {
  // Setup alters the record before it is written, and Change turns a copy of that record into the
  // one expected after the visit.
  struct Case {
    const char* Name;
    int16_t Level;
    int32_t Gold;
    void (*Setup)(PlayerRecord&);
    const char* Keys;  // from the menu key to the MORE after the order
    const char* Price;
    bool Bought;
    void (*Change)(PlayerRecord&);
  };
  // Keys run in the order dish, fries answer, purchase answer, MORE: "dnyk" is salad, no fries,
  // yes. Its price of 3 * 800 = 2400 equals the gold held, which is enough, while 59 gold against
  // 60 is refused.
  const Case cases[] = {
      {"salad with gold equal to the price", 3, 2400, [](PlayerRecord&) {}, "dnyk", "2400", true,
       [](PlayerRecord& p) {
         p.Gold = 0;
         p.Charm += 1;
       }},
      {"big mac at level 0 costs nothing", 0, 0, [](PlayerRecord&) {}, "cnyk", "0", true,
       [](PlayerRecord& p) { p.Strength += 1; }},
      {"hamburger with fries at level 0 costs 50", 0, 50, [](PlayerRecord&) {}, "ayyk", "50", true,
       [](PlayerRecord& p) {
         p.Gold = 0;
         p.HitPoints = p.MaxHitPoints;
         p.Experience += 10;
       }},
      {"fries at level 3 cost 30", 3, 1000, [](PlayerRecord&) {}, "eyk", "30", true,
       [](PlayerRecord& p) {
         p.Gold = 970;
         p.Experience += 10;
       }},
      {"cheeseburger with fries at level 2 costs 450", 2, 1000, [](PlayerRecord&) {}, "byyk", "450",
       true,
       [](PlayerRecord& p) {
         p.Gold = 550;
         p.MaxHitPoints += 1;
         p.Experience += 10;
       }},
      {"hamburger sets hit points down to the maximum", 3, 1000,
       [](PlayerRecord& p) { p.HitPoints = 70; }, "anyk", "60", true,
       [](PlayerRecord& p) {
         p.Gold = 940;
         p.HitPoints = p.MaxHitPoints;
       }},
      {"capital keys act as the lower-case ones", 1, 1000, [](PlayerRecord&) {}, "DYYk", "850",
       true,
       [](PlayerRecord& p) {
         p.Gold = 150;
         p.Charm += 1;
         p.Experience += 10;
       }},
      {"one gold short: sorry, nothing changes", 3, 59, [](PlayerRecord&) {}, "anyk", "60", false,
       [](PlayerRecord&) {}},
      {"fries taken but short of them: the offer lapses", 0, 49, [](PlayerRecord&) {}, "ayyk", "50",
       false, [](PlayerRecord&) {}},
      {"values at the top of their fields stay there", 1, 1000,
       [](PlayerRecord& p) {
         // The cheeseburger adds 1 and the fries 10, both past the top of their fields, so
         // MaxHitPoints stays at INT16_MAX and Experience ends at INT32_MAX.
         p.MaxHitPoints = INT16_MAX;
         p.Experience = INT32_MAX - 5;
       },
       "byyk", "250", true,
       [](PlayerRecord& p) {
         p.Gold = 750;
         p.Experience = INT32_MAX;
       }},
      {"strength and charm at the top stay there", 0, 0,
       [](PlayerRecord& p) {
         p.Strength = INT16_MAX;
         p.Charm = INT16_MAX;
       },
       "cnykbdnyk", "0", true, [](PlayerRecord&) {}},
      {"a negative level pays the caller, and Gold never wraps", -1, INT32_MAX - 5,
       [](PlayerRecord&) {}, "anyk", "-20", true,
       [](PlayerRecord& p) {
         // The price is -1 * 20 = -20, so paying it would add 20 to INT32_MAX - 5; Gold stops at
         // INT32_MAX instead.
         p.Gold = INT32_MAX;
         p.HitPoints = p.MaxHitPoints;
       }},
  };
  for (const Case& c : cases) {
    HostFixture host;
    PlayerRecord before = testing::SamplePlayer(1);
    before.Level = c.Level;
    before.Gold = c.Gold;
    c.Setup(before);
    host.WritePlayer(0, before);
    const std::string visit = VisitRestaurant(host, "b" + std::string(c.Keys));

    EXPECT_NE(visit.find(Charge(c.Price)), std::string::npos) << c.Name << "\n" << visit;
    // The charge line appears for refused orders too, so this line is what tells whether the
    // purchase went through.
    EXPECT_EQ(visit.find("You eat the food and:") != std::string::npos, c.Bought) << c.Name;
    PlayerRecord expected = before;
    c.Change(expected);
    EXPECT_EQ(host.ReadPlayer(0).Raw, EncodePlayerRecord(expected)) << c.Name;
  }
}

TEST(RestaurantTest, FriesAreNeverOfferedFries) {
  HostFixture host;
  // Only one answer follows the e, and it refuses the purchase; a fries question would swallow
  // that n.
  const std::string visit = VisitRestaurant(host, "ben");
  EXPECT_NE(visit.find(Charge("30")), std::string::npos) << visit;
  EXPECT_EQ(visit.find("fries with that"), std::string::npos);
}

TEST(RestaurantTest, EveryKeyButYRefusesTheFriesAndEchoesN) {
  for (std::string_view key : {"n", "N", "\r", "x", "0", " "}) {
    HostFixture host;
    // The last n refuses the purchase, and the price stands at 3 * 500 = 1500 without the fries'
    // 50.
    const std::string visit = VisitRestaurant(host, "bc" + std::string(key) + "n");
    EXPECT_NE(visit.find("Fries? [`5N`2]:`% N\n"), std::string::npos) << key << "\n" << visit;
    EXPECT_NE(visit.find(Charge("1500")), std::string::npos) << key << "\n" << visit;
  }
}

// The fries of an order that was not bought are not carried into the next order.
TEST(RestaurantTest, FriesLapseWithTheOrder) {
  // The first order takes fries and is refused at 110, the second declines them and is bought at
  // 60: 1000 - 60 = 940, and Experience stays 100.
  HostFixture host;
  const std::string visit = VisitRestaurant(host, "baynbanyk");
  EXPECT_NE(visit.find(Charge("110")), std::string::npos);
  EXPECT_NE(visit.find(Charge("60")), std::string::npos);
  const PlayerRecord player = host.ReadPlayer(0);
  EXPECT_EQ(player.Gold, 940);
  EXPECT_EQ(player.Experience, 100);
}

}  // namespace
}  // namespace quill
