// April's clothes shop: which greeting, list and offer names each caller gets, and what a
// purchase or a sale leaves in player.dat. The screens word for word are golden files of the
// end-to-end tests (tests/golden/screens/clothes_*.screen).
#include <gtest/gtest.h>

#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::AfterSquarePrompt;
using testing::HostFixture;
using testing::SamplePlayer;

// Enters the market, opens the clothes shop and passes its greeting; plays the keys at the
// shop's menu, then leaves the shop and the market.
int VisitClothesShop(HostFixture& host, std::string_view keys) {
  return host.RunDoor("y a " + std::string(keys) + "l g ");
}

// The words that tell the two greetings apart.
constexpr std::string_view kForSir = "nearly fall to your knees";
constexpr std::string_view kForMadam = "willing to become a lesbian";

PlayerRecord Caller(int32_t gold, uint8_t sex) {
  PlayerRecord player = SamplePlayer(1);
  player.Gold = gold;
  player.Sex = sex;
  return player;
}

bool Shows(const HostFixture& host, std::string_view text) {
  return AfterSquarePrompt(host.Transcript()).find(text) != std::string_view::npos;
}

TEST(ClothesShopTest, TheGreetingFollowsTheSalutation) {
  struct {
    const char* Name;
    uint8_t Sex;
    bool Madam;
  } cases[] = {{"male", 0, false}, {"female", 5, true}, {"sex 1", 1, false}, {"sex 6", 6, false}};
  for (const auto& c : cases) {
    HostFixture host;
    host.WritePlayer(0, Caller(1000, c.Sex));
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(VisitClothesShop(host, ""), 0) << c.Name;
    EXPECT_EQ(Shows(host, kForMadam), c.Madam) << c.Name;
    EXPECT_EQ(Shows(host, kForSir), !c.Madam) << c.Name;
    EXPECT_EQ(host.PlayerFileBytes(), before) << c.Name;
  }
}

// Each kind of caller sees its own list and buys under its own offer names; the price and the
// bonus are the row's for both.
TEST(ClothesShopTest, BuyingShowsTheListForTheCallersSexAndSellsUnderItsName) {
  struct {
    const char* Name;
    uint8_t Sex;
    char Key;
    int32_t Price;
    std::string_view Listed, Offer;
    int16_t Number, Bonus;
  } cases[] = {
      {"female D", 5, 'd', 10000, "Ball Gown", "Ball Gown", 4, 15},
      {"male D", 0, 'd', 10000, "Tuxedo", "Tuxedo", 4, 15},
      {"female K", 5, 'K', 4000000, "Catwoman Costum", "Catwoman Costume", 11, 225},
      {"sex 4 K", 4, 'k', 4000000, "Batman Costume", "Batman Costume", 11, 225},
      {"female O", 5, 'o', 400000000, "Woven `0Green Dragon`2 Scales", "Dragon Scales", 15, 1000},
  };
  for (const auto& c : cases) {
    HostFixture host;
    host.WritePlayer(0, Caller(c.Price + 7, c.Sex));
    EXPECT_EQ(VisitClothesShop(host, std::string("b") + c.Key + "y "), 0) << c.Name;
    const std::string offer(c.Offer), price = std::to_string(c.Price);
    EXPECT_TRUE(Shows(host, ".`2 " + std::string(c.Listed) + ".")) << c.Name;
    EXPECT_TRUE(Shows(host, "that `@" + offer + "`# for `@" + price + "`2")) << c.Name;
    EXPECT_TRUE(Shows(host, "your new `@" + offer + "`2")) << c.Name;

    const PlayerRecord after = host.ReadPlayer(0);
    EXPECT_EQ(after.Gold, 7) << c.Name;
    EXPECT_EQ(after.ArmorName, c.Offer) << c.Name;
    EXPECT_EQ(after.ArmorNumber, c.Number) << c.Name;
    EXPECT_EQ(after.Defense, 10 + c.Bonus) << c.Name;
  }
}

TEST(ClothesShopTest, ArmorElevenSellsForTwoMillionWhateverItsName) {
  for (std::string_view name : {"Batman Costume", "Catwoman Costume", "Old Rags"}) {
    HostFixture host;
    PlayerRecord caller = Caller(1000, 0);
    caller.ArmorNumber = 11;
    caller.ArmorName = std::string(name);
    caller.Defense = 100;  // below the bonus: the whole bonus still goes
    host.WritePlayer(0, caller);
    EXPECT_EQ(VisitClothesShop(host, "sY "), 0) << name;
    EXPECT_TRUE(Shows(host, "your `@" + std::string(name) + "`# for `@2000000`2")) << name;

    const PlayerRecord after = host.ReadPlayer(0);
    EXPECT_EQ(after.Gold, 2001000) << name;
    EXPECT_EQ(after.Defense, -125) << name;
    EXPECT_EQ(after.ArmorNumber, 0) << name;
    EXPECT_EQ(after.ArmorName, "YOU'RE NAKED!!!!") << name;
  }
}

TEST(ClothesShopTest, HoldingArmorBuyingOffersToBuyItAndShowsNoList) {
  HostFixture host;
  PlayerRecord caller = Caller(400000000, 5);
  caller.ArmorNumber = 1;
  caller.ArmorName = "Swimsuit";
  host.WritePlayer(0, caller);
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitClothesShop(host, "b "), 0);
  EXPECT_TRUE(Shows(host, "that `@Swimsuit`# once you have"));
  EXPECT_FALSE(Shows(host, "[`50 = Nothing`2]"));
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(ClothesShopTest, NothingToSellCallsTheCallerBySalutation) {
  for (uint8_t sex : {0, 5}) {
    HostFixture host;
    host.WritePlayer(0, Caller(1000, sex));
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(VisitClothesShop(host, "s "), 0) << int{sex};
    EXPECT_TRUE(Shows(host, std::string("sorry, ") + (sex == 5 ? "madam" : "sir") + ", but"))
        << int{sex};
    EXPECT_EQ(host.PlayerFileBytes(), before) << int{sex};
  }
}

TEST(ClothesShopTest, OneGoldShortGetsTheSorryLineAndBuysNothing) {
  HostFixture host;
  host.WritePlayer(0, Caller(2999, 0));
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitClothesShop(host, "bcy "), 0);
  EXPECT_TRUE(Shows(host, "enough gold to buy this `@Clown Costume`#."));
  EXPECT_FALSE(Shows(host, "your new"));
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

}  // namespace
}  // namespace quill
