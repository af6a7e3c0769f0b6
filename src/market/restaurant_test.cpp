#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

constexpr std::string_view kArrival =
    "\f`2You smell a delicious aroma coming from the kitchen.\n"
    "\n"
    "`7That `$Miles`7 is going to be a great chef and millionare someday, you think.\n"
    "\n"
    "`0<`2MORE`0>";

// The header as the caller sees it: the title's second "`%" changes nothing.
constexpr std::string_view kHeader =
    "\f\n"
    "`$Miles \xEF\xEF" "cDonald`%'s Restaurant\n"
    "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
    "\n";

constexpr std::string_view kMainScreenBody =
    "`2\"`%Welcome to `$\xEF\xEF" "cDonald`%'s,`2\" a sales girl says. \"`%May I help you?`2\"\n"
    "\n\n"
    "      (`4B`2)uy food\n"
    "\n"
    "      (`4L`2)eave `$\xEF\xEF" "cDonald`2's\n"
    "\n"
    "What do you wish to do? [`5L`2]:`% ";

constexpr std::string_view kLeaving =
    "\f`2As you walk out the restaurant, you wave to the girl behind the counter\n"
    "\n"
    "`0<`2MORE`0>";

constexpr std::string_view kSquareTitle = "\f\n`%The `4Ashen Wyrm`% Quillabyrne\n";

// Enters the market, opens the restaurant, runs the keys after its arrival MORE, leaves it and
// the market. Returns the restaurant's part of the transcript, from its arrival to its last MORE.
std::string VisitRestaurant(HostFixture& host, std::string_view keys) {
  EXPECT_EQ(host.RunDoor("yk" "ek" + std::string(keys) + "lk" "gk"), 0);
  const std::string& transcript = host.Transcript();
  const size_t start = transcript.find(kArrival);
  const size_t end = transcript.find(kSquareTitle, start);
  if (start == std::string::npos || end == std::string::npos) return "(no restaurant visit)";
  return transcript.substr(start, end - start);
}

std::string MenuScreen(std::string_view prices[5]) {
  return std::string(kHeader) + "`2\"`%Ok, sir. What would you like?`2\"\n\n\n" +
         "  `4A.`2 Hamburger............................`5" + std::string(prices[0]) + "\n" +
         " `4 B.`2 Cheeseburger.........................`5" + std::string(prices[1]) + "\n" +
         "`4  C.`2 Big Mac..............................`5" + std::string(prices[2]) + "\n" +
         "`4  D.`2 Salad................................`5" + std::string(prices[3]) + "\n" +
         "`4  E.`2 Fries................................`5" + std::string(prices[4]) + "\n" +
         "\n`2What do you wish to buy? [`50 = Nothing`2]:   `% ";
}

TEST(RestaurantTest, AHamburgerWithFriesScreenByScreen) {
  HostFixture host;
  const std::string visit = VisitRestaurant(host, "b" "a" "y" "y" "k");
  std::string_view prices[5] = {"60", "600", "1500", "2400", "30"};
  const std::string expected =
      std::string(kArrival) + std::string(kHeader) + std::string(kMainScreenBody) + "B\n" +
      MenuScreen(prices) + std::string(kHeader) +
      "`2\"`%Would you like fries with that?`2\"\n"
      "\n"
      "Fries? [`5N`2]:`% Y\n"
      "\n\n"
      "`2\"`%That'll be $`5110`% please.`2\"\n"
      "\n"
      "You have `$1000`2 gold.\n"
      "Buy the food? [`5N`2]:`% Y\n"
      "\n"
      "`2\"`%Thank you! Come again!`2\"\n"
      "\n"
      "You eat the food and:\n"
      "You are totally refreshed!\n"
      "And your experience goes up by 10!\n"
      "`0<`2MORE`0>" +
      std::string(kHeader) + std::string(kMainScreenBody) + std::string(kLeaving);
  EXPECT_EQ(visit, expected);
  const PlayerRecord player = host.ReadPlayer(0);
  EXPECT_EQ(player.Gold, 890);
  EXPECT_EQ(player.HitPoints, 50);
  EXPECT_EQ(player.Experience, 110);
}

TEST(RestaurantTest, LevelZeroMenuReadsZeroEverywhere) {
  HostFixture host;
  PlayerRecord player = testing::SamplePlayer(1);
  player.Level = 0;
  host.WritePlayer(0, player);
  const std::string visit = VisitRestaurant(host, "b" "0");
  std::string_view prices[5] = {"0", "0", "0", "0", "0"};
  EXPECT_NE(visit.find(MenuScreen(prices)), std::string::npos) << visit;
}

// One order each: the record afterwards must equal the record before with exactly these changes.
TEST(RestaurantTest, OrdersChargeThePriceAndApplyTheEffect) {
  struct Case {
    const char* name;
    int16_t level;
    int32_t gold;
    void (*setup)(PlayerRecord&);
    const char* keys;  // from the menu key to the MORE after the order
    const char* price;
    const char* lines;  // from the purchase question's answer to the MORE
    void (*change)(PlayerRecord&);
  };
  const Case cases[] = {
      {"salad with gold equal to the price", 3, 2400, [](PlayerRecord&) {}, "dnyk", "2400",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "Eating rabbit food helps you look better!\n`0<",
       [](PlayerRecord& p) { p.Gold = 0; p.Charm += 1; }},
      {"big mac at level 0 costs nothing", 0, 0, [](PlayerRecord&) {}, "cnyk", "0",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "Your strength is increased by one!\n`0<",
       [](PlayerRecord& p) { p.Strength += 1; }},
      {"hamburger with fries at level 0 costs 50", 0, 50, [](PlayerRecord&) {}, "ayyk", "50",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "You are totally refreshed!\nAnd your experience goes up by 10!\n`0<",
       [](PlayerRecord& p) { p.Gold = 0; p.HitPoints = p.MaxHitPoints; p.Experience += 10; }},
      {"fries at level 3 cost 30", 3, 1000, [](PlayerRecord&) {}, "eyk", "30",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "You get 10 experience points!\n`0<",
       [](PlayerRecord& p) { p.Gold = 970; p.Experience += 10; }},
      {"cheeseburger with fries at level 2 costs 450", 2, 1000, [](PlayerRecord&) {}, "byyk",
       "450",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "Your max hit points goes up by one!\nAnd your experience goes up by 10!\n`0<",
       [](PlayerRecord& p) { p.Gold = 550; p.MaxHitPoints += 1; p.Experience += 10; }},
      {"hamburger sets hit points down to the maximum", 3, 1000,
       [](PlayerRecord& p) { p.HitPoints = 70; }, "anyk", "60",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "You are totally refreshed!\n`0<",
       [](PlayerRecord& p) { p.Gold = 940; p.HitPoints = p.MaxHitPoints; }},
      {"capital keys act as the lower-case ones", 1, 1000, [](PlayerRecord&) {}, "DYYk", "850",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "Eating rabbit food helps you look better!\nAnd your experience goes up by 10!\n`0<",
       [](PlayerRecord& p) { p.Gold = 150; p.Charm += 1; p.Experience += 10; }},
      {"one gold short: sorry, nothing changes", 3, 59, [](PlayerRecord&) {}, "anyk", "60",
       "Y\n\n`2\"`%I'm sorry, sir, but you can't afford that.`2\"\n\n`0<",
       [](PlayerRecord&) {}},
      {"fries taken but short of them: the offer lapses", 0, 49, [](PlayerRecord&) {}, "ayyk",
       "50", "Y\n\n`2\"`%I'm sorry, sir, but you can't afford that.`2\"\n\n`0<",
       [](PlayerRecord&) {}},
      {"values at the top of their fields stay there", 1, 1000,
       [](PlayerRecord& p) { p.MaxHitPoints = INT16_MAX; p.Experience = INT32_MAX - 5; },
       "byyk", "250",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "Your max hit points goes up by one!\nAnd your experience goes up by 10!\n`0<",
       [](PlayerRecord& p) { p.Gold = 750; p.Experience = INT32_MAX; }},
      {"strength and charm at the top stay there", 0, 0,
       [](PlayerRecord& p) { p.Strength = INT16_MAX; p.Charm = INT16_MAX; },
       "cnyk" "b" "dnyk", "0",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "Your strength is increased by one!\n`0<",
       [](PlayerRecord&) {}},
      {"a negative level pays the caller, and Gold never wraps", -1, INT32_MAX - 5,
       [](PlayerRecord&) {}, "anyk", "-20",
       "Y\n\n`2\"`%Thank you! Come again!`2\"\n\nYou eat the food and:\n"
       "You are totally refreshed!\n`0<",
       [](PlayerRecord& p) { p.Gold = INT32_MAX; p.HitPoints = p.MaxHitPoints; }},
  };
  for (const Case& c : cases) {
    HostFixture host;
    PlayerRecord before = testing::SamplePlayer(1);
    before.Level = c.level;
    before.Gold = c.gold;
    c.setup(before);
    host.WritePlayer(0, before);
    const std::string visit = VisitRestaurant(host, "b" + std::string(c.keys));

    const std::string charge =
        "`2\"`%That'll be $`5" + std::string(c.price) + "`% please.`2\"\n\nYou have `$" +
        std::to_string(c.gold) + "`2 gold.\nBuy the food? [`5N`2]:`% " + c.lines;
    EXPECT_NE(visit.find(charge), std::string::npos) << c.name << "\n" << visit;
    PlayerRecord expected = before;
    c.change(expected);
    EXPECT_EQ(host.ReadPlayer(0).raw, EncodePlayerRecord(expected)) << c.name;
  }
}

TEST(RestaurantTest, FriesAreNeverOfferedFries) {
  HostFixture host;
  const std::string visit = VisitRestaurant(host, "b" "e" "n");
  EXPECT_NE(visit.find(std::string(kHeader) + "\n\n`2\"`%That'll be $`530`% please.`2\"\n"),
            std::string::npos)
      << visit;
  EXPECT_EQ(visit.find("fries with that"), std::string::npos);
}

TEST(RestaurantTest, EveryKeyButYRefusesTheFriesAndEchoesN) {
  for (std::string_view key : {"n", "N", "\r", "x", "0", " "}) {
    HostFixture host;
    const std::string visit = VisitRestaurant(host, "b" "c" + std::string(key) + "n");
    EXPECT_NE(visit.find("Fries? [`5N`2]:`% N\n\n\n`2\"`%That'll be $`51500`% please."),
              std::string::npos)
        << key << "\n" << visit;
  }
}

// The fries of an order that was not bought are not carried into the next order.
TEST(RestaurantTest, FriesLapseWithTheOrder) {
  HostFixture host;
  const std::string visit = VisitRestaurant(host, "b" "ayn" "b" "anyk");
  EXPECT_NE(visit.find("`2\"`%That'll be $`5110`% please."), std::string::npos);
  EXPECT_NE(visit.find("`2\"`%That'll be $`560`% please."), std::string::npos);
  const PlayerRecord player = host.ReadPlayer(0);
  EXPECT_EQ(player.Gold, 940);
  EXPECT_EQ(player.Experience, 100);
}

}  // namespace
}  // namespace quill
