// April's screens as the caller sees them, step by step, and what they leave in player.dat.
#include <gtest/gtest.h>

#include "testing/expected_screen.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::AfterSquarePrompt;
using testing::ExpectedScreen;
using testing::HostFixture;
using testing::SamplePlayer;

// Enters the market, opens the clothes shop and passes its greeting; plays the keys at the
// shop's menu, then leaves the shop and the market.
int VisitClothesShop(HostFixture& host, std::string_view keys) {
  return host.RunDoor("y a " + std::string(keys) + "l g ");
}

constexpr std::string_view kWelcome =
    "\"`#Welcome! My name is `!April`#,`2\" the woman says. \"`#I own this shop.`2\"";

ExpectedScreen& GreetingForSir(ExpectedScreen& s) {
  return s.Clear()
      .Line("`2As you enter the clothes shop, you see a women at the counter so")
      .Line("`4hot`2 that you nearly fall to your knees.")
      .Blank()
      .Line(kWelcome)
      .Blank()
      .Line("`7You reply hello or something but you're drooling so much, she can't")
      .Line("`7understand you.")
      .Blank()
      .More();
}

ExpectedScreen& GreetingForMadam(ExpectedScreen& s) {
  return s.Clear()
      .Line("`2As you enter the clothes shop, you see a women at the counter so")
      .Line("`4hot`2 that you are willing to become a lesbian for her.")
      .Blank()
      .Line(kWelcome)
      .Blank()
      .Line("`7You reply hello and stare at the ground so she won't know what you're")
      .Line("`7thinking.")
      .Blank()
      .More();
}

ExpectedScreen& Head(ExpectedScreen& s) {
  return s.Clear()
      .Blank()
      .Line("`!April`%'s Clothes Shop")
      .Line("`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-")
      .Blank();
}

ExpectedScreen& Menu(ExpectedScreen& s) {
  return Head(s)
      .Line(
          "`2\"`#We have lots of nice clothes here,`2\"`! April`2 says.`2 \"`#What would you "
          "like?`2\"")
      .Blank(2)
      .Line("`2      (`4B`2)uy an Outfit")
      .Blank()
      .Line("`2      (`4S`2)ell your armor")
      .Blank()
      .Line("`2      (`4L`2)eave the shop")
      .Blank()
      .Prompt("`2What do you wish to do? [`5L`2]:`% ");
}

ExpectedScreen& Leaving(ExpectedScreen& s) {
  return s.Clear()
      .Line("`2You quickly hurry out of the store before `!April`2 realizes what you're thinking.")
      .Blank(3)
      .More();
}

// The list as a caller of either kind sees it, from the echoed B to the question.
ExpectedScreen& List(ExpectedScreen& s, bool female) {
  Head(s.Echo('B'))
      .Line("`2\"`#Great! Which of my homemade outfits would you like?`2\"")
      .Blank()
      .Line("  `4A.`2 Swimsuit...............................`5200")
      .Line(" `4 B.`2 Ballerina Tu-Tu......................`51,000")
      .Line("`4  C.`2 Clown Suit...........................`53,000")
      .Line(female ? "`4  D.`2 Ball Gown...........................`510,000"
                   : "`4  D.`2 Tuxedo..............................`510,000")
      .Line("`4  E.`2 Jeans & T-shirt.....................`530,000")
      .Line(female ? "`4  F.`2 Girl Scout Uniform.................`5100,000"
                   : "`4  F.`2 Boy Scout Uniform..................`5100,000")
      .Line("`4  G.`2 Basketball Uniform.................`5150,000")
      .Line("`4  H.`2 Basebal Uniform....................`5200,000")
      .Line("`4  I.`2 Football Uniform...................`5400,000")
      .Line("`4  J.`2 Hockey Uniform...................`51,000,000")
      .Line(female ? "`4  K.`2 Catwoman Costum..................`54,000,000"
                   : "`4  K.`2 Batman Costume...................`54,000,000")
      .Line(female ? "`4  L.`2 Supergirl Costume...............`510,000,000"
                   : "`4  L.`2 Superman Costume................`510,000,000")
      .Line("`4  M.`2 ROTC Uniform....................`540,000,000")
      .Line("`4  N.`2 Army Fatigues..................`5100,000,000")
      .Line("`4  O.`2 Woven `0Green Dragon`2 Scales......`5400,000,000")
      .Blank();
  return s.Prompt("`2What do you wish to buy? [`50 = Nothing`2]:   `% ");
}

void ExpectVisit(const HostFixture& host, const ExpectedScreen& expected, const char* name = "") {
  const std::string_view visit = AfterSquarePrompt(host.Transcript());
  EXPECT_EQ(visit.substr(0, expected.Text().size()), expected.Text()) << name;
}

PlayerRecord Caller(int32_t gold, uint8_t sex) {
  PlayerRecord player = SamplePlayer(1);
  player.Gold = gold;
  player.Sex = sex;
  return player;
}

TEST(ClothesShopTest, TheGreetingFollowsTheSalutation) {
  struct {
    const char* name;
    uint8_t sex;
    ExpectedScreen& (*greeting)(ExpectedScreen&);
  } cases[] = {{"male", 0, GreetingForSir},
               {"female", 5, GreetingForMadam},
               {"sex 1", 1, GreetingForSir},
               {"sex 6", 6, GreetingForSir}};
  for (const auto& c : cases) {
    HostFixture host;
    host.WritePlayer(0, Caller(1000, c.sex));
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(VisitClothesShop(host, ""), 0) << c.name;
    ExpectedScreen expected(testing::kColorAfterSquarePrompt);
    Leaving(Menu(c.greeting(expected)));
    ExpectVisit(host, expected, c.name);
    EXPECT_EQ(host.PlayerFileBytes(), before) << c.name;
  }
}

// Each kind of caller sees its own list and buys under its own offer names; the price and the
// bonus are the row's for both.
TEST(ClothesShopTest, BuyingShowsTheListForTheCallersSexAndSellsUnderItsName) {
  struct {
    const char* name;
    uint8_t sex;
    char key;
    int32_t price;
    std::string_view offer;
    int16_t number, bonus;
  } cases[] = {
      {"female D", 5, 'd', 10000, "Ball Gown", 4, 15},
      {"male D", 0, 'd', 10000, "Tuxedo", 4, 15},
      {"female K", 5, 'K', 4000000, "Catwoman Costume", 11, 225},
      {"sex 4 K", 4, 'k', 4000000, "Batman Costume", 11, 225},
      {"female O", 5, 'o', 400000000, "Dragon Scales", 15, 1000},
  };
  for (const auto& c : cases) {
    HostFixture host;
    host.WritePlayer(0, Caller(c.price + 7, c.sex));
    EXPECT_EQ(VisitClothesShop(host, std::string("b") + c.key + "y "), 0) << c.name;
    const std::string offer(c.offer), price = std::to_string(c.price);
    ExpectedScreen expected(testing::kColorAfterSquarePrompt);
    List(Menu(c.sex == 5 ? GreetingForMadam(expected) : GreetingForSir(expected)), c.sex == 5);
    Head(expected)
        .Line("`2\"`#Good choice! I'll sell you that `@" + offer + "`# for `@" + price + "`2\"")
        .Blank(2)
        .Line("`2You have `$" + std::to_string(c.price + 7) + "`2 gold.")
        .Prompt("`2Buy the `5" + offer + "`2? [`5N`2]:`% ")
        .Echo('Y')
        .Blank()
        .Line("`2\"`#Thank you! I know you'll be so happy with your new `@" + offer + "`2\"")
        .Blank()
        .More();
    Leaving(Menu(expected));
    ExpectVisit(host, expected, c.name);

    const PlayerRecord after = host.ReadPlayer(0);
    EXPECT_EQ(after.Gold, 7) << c.name;
    EXPECT_EQ(after.ArmorName, c.offer) << c.name;
    EXPECT_EQ(after.ArmorNumber, c.number) << c.name;
    EXPECT_EQ(after.Defense, 10 + c.bonus) << c.name;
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
    ExpectedScreen expected(testing::kColorAfterSquarePrompt);
    Head(Menu(GreetingForSir(expected)).Blank())
        .Line("`2\"`#I'll buy your `@" + std::string(name) + "`# for `@2000000`2\"")
        .Blank(2)
        .Prompt("`2Sell your `5" + std::string(name) + "`2? [`5N`2]:`% ")
        .Echo('Y')
        .Blank()
        .Line("`2\"`#Thank you! And here's your money.`2\"")
        .Blank()
        .More();
    Leaving(Menu(expected));
    ExpectVisit(host, expected, std::string(name).c_str());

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
  ExpectedScreen expected(testing::kColorAfterSquarePrompt);
  Head(Menu(GreetingForMadam(expected)).Echo('B'))
      .Line("`2\"`#I'm sure you won't need that `@Swimsuit`# once you have one of these")
      .Line("fine outfits. I'll be happy to buy it from you,`2\" offers `!April`2.")
      .Blank()
      .More();
  Leaving(Menu(expected));
  ExpectVisit(host, expected);
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(ClothesShopTest, NothingToSellCallsTheCallerBySalutation) {
  for (uint8_t sex : {0, 5}) {
    HostFixture host;
    host.WritePlayer(0, Caller(1000, sex));
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(VisitClothesShop(host, "s "), 0) << int{sex};
    ExpectedScreen expected(testing::kColorAfterSquarePrompt);
    Head(Menu(sex == 5 ? GreetingForMadam(expected) : GreetingForSir(expected)).Blank())
        .Line(std::string("`2\"`#I'm sorry, ") + (sex == 5 ? "madam" : "sir") +
              ", but you don't have any armor for me to buy.`2\"")
        .Blank(2)
        .More();
    Leaving(Menu(expected));
    ExpectVisit(host, expected);
    EXPECT_EQ(host.PlayerFileBytes(), before) << int{sex};
  }
}

TEST(ClothesShopTest, OneGoldShortGetsTheSorryLineAndBuysNothing) {
  HostFixture host;
  host.WritePlayer(0, Caller(2999, 0));
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitClothesShop(host, "bcy "), 0);
  ExpectedScreen expected(testing::kColorAfterSquarePrompt);
  List(Menu(GreetingForSir(expected)), false);
  Head(expected)
      .Line("`2\"`#Good choice! I'll sell you that `@Clown Costume`# for `@3000`2\"")
      .Blank(2)
      .Line("`2You have `$2999`2 gold.")
      .Prompt("`2Buy the `5Clown Costume`2? [`5N`2]:`% ")
      .Echo('Y')
      .Line("`2\"`#I'm sorry. You don't have enough gold to buy this `@Clown Costume`#.`2\"")
      .Blank()
      .More();
  Leaving(Menu(expected));
  ExpectVisit(host, expected);
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

}  // namespace
}  // namespace quill
