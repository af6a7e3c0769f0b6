// Rahkar's screens as the caller sees them, step by step, and what they leave in player.dat.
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

// Enters the market, opens the pet shop and passes its greeting; plays the keys at the shop's
// menu, then kicks Rahkar and leaves the market.
int VisitPetShop(HostFixture& host, std::string_view keys) {
  return host.RunDoor("y r " + std::string(keys) + "k g ");
}

ExpectedScreen& Greeting(ExpectedScreen& s) {
  return s.Clear()
      .Line("`2As you enter the pet shop, a sales person walks over.")
      .Blank()
      .Line(
          "\"`3Welcome! My name is `@Rahkar`3,`2\"the sales person says. \"`3I own this pet "
          "store.`2\"")
      .Blank()
      .Line("`7This fruit sounds like he was hit in the groin one too many times, you think")
      .Line("to yourself.")
      .Blank()
      .More();
}

ExpectedScreen& Head(ExpectedScreen& s) {
  return s.Clear()
      .Blank()
      .Line("`@Rahkar`%'s Pet Shop")
      .Line("`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-")
      .Blank();
}

ExpectedScreen& Menu(ExpectedScreen& s) {
  return Head(s)
      .Line(
          "`2\"`3We have many fine attack animals,`2\"`@ Rahkar`2 says.`2 \"`3What would you "
          "like?\"")
      .Blank(2)
      .Line("`2      (`4B`2)uy an animal")
      .Blank()
      .Line("`2      (`4S`2)ell your weapon")
      .Blank()
      .Line("`2      (`4K`2)ick `@Rahkar`2 and run")
      .Blank()
      .Prompt("`2What do you wish to do? [`5K`2]:`% ");
}

ExpectedScreen& Leaving(ExpectedScreen& s) {
  return s.Clear()
      .Line("`2You kick `@Rahkar`2 and run out of the store. You smile as you recall the")
      .Line("`2funny noise he made.")
      .Blank(3)
      .More();
}

// The first shop visit of the run begins as expected.
void ExpectVisit(const HostFixture& host, const ExpectedScreen& expected) {
  const std::string_view visit = AfterSquarePrompt(host.Transcript());
  EXPECT_EQ(visit.substr(0, expected.Text().size()), expected.Text());
}

PlayerRecord Caller(int32_t gold) {
  PlayerRecord player = SamplePlayer(1);
  player.Gold = gold;
  return player;
}

TEST(PetShopTest, GreetsShowsTheMenuAndKickingRahkarLeaves) {
  HostFixture host;
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitPetShop(host, ""), 0);
  ExpectedScreen expected(testing::kColorAfterSquarePrompt);
  Leaving(Menu(Greeting(expected)));
  ExpectVisit(host, expected);
  const std::string_view after =
      AfterSquarePrompt(host.Transcript()).substr(expected.Text().size());
  EXPECT_TRUE(after.starts_with("\f\n`%The `4Ashen Wyrm`% Quillabyrne\n")) << after;
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(PetShopTest, BuyingShowsTheListTheOfferAndTheThanks) {
  HostFixture host;
  host.WritePlayer(0, Caller(200));
  EXPECT_EQ(VisitPetShop(host, "bay "), 0);
  ExpectedScreen expected(testing::kColorAfterSquarePrompt);
  Head(Menu(Greeting(expected)).Echo('B'))
      .Line("`2\"`3Great! Which of our many fine creatures would you like?`2\"")
      .Blank()
      .Line("  `4A.`2 Angry Hampster.........................`5200")
      .Line(" `4 B.`2 Hyper Guinea Pig.....................`51,000")
      .Line("`4  C.`2 Rabid Wombat.........................`53,000")
      .Line("`4  D.`2 Doberman............................`510,000")
      .Line("`4  E.`2 Rattlesnake.........................`530,000")
      .Line("`4  F.`2 Warthog............................`5100,000")
      .Line("`4  G.`2 King Cobra.........................`5150,000")
      .Line("`4  H.`2 Black Widow........................`5200,000")
      .Line("`4  I.`2 Gila Monster.......................`5400,000")
      .Line("`4  J.`2 Lawyer...........................`51,000,000")
      .Line("`4  K.`2 Upset Elephant...................`54,000,000")
      .Line("`4  L.`2 Wild Boar.......................`510,000,000")
      .Line("`4  M.`2 Grizzly Bear....................`540,000,000")
      .Line("`4  N.`2 Trained Lion...................`5100,000,000")
      .Line("`4  O.`2 The`0 Green Dragon`2...............`5400,000,000")
      .Blank()
      .Prompt("`2What do you wish to buy? [`50 = Nothing`2]:   `% ");
  Head(expected)
      .Line("`2\"`3Good choice! I'll sell you that `5Angry Hampster`3 for `5200`2\"")
      .Blank(2)
      .Line("`2You have `$200`2 gold.")
      .Prompt("`2Buy the `5Angry Hampster`2? [`5N`2]:`% ")
      .Echo('Y')
      .Blank()
      .Line("`2\"`3Thank you! I know you'll be so happy with your new `5Angry Hampster`2\"")
      .Blank()
      .More();
  Leaving(Menu(expected));
  ExpectVisit(host, expected);

  const PlayerRecord after = host.ReadPlayer(0);
  EXPECT_EQ(after.Gold, 0);
  EXPECT_EQ(after.WeaponNumber, 1);
  EXPECT_EQ(after.WeaponName, "Angry Hampster");
  EXPECT_EQ(after.Strength, 25);
}

TEST(PetShopTest, OneGoldShortGetsTheSorryLineAndBuysNothing) {
  HostFixture host;
  host.WritePlayer(0, Caller(199));
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitPetShop(host, "bay "), 0);
  const std::string_view visit = AfterSquarePrompt(host.Transcript());
  ExpectedScreen expected(15);  // the buy question leaves white in force
  expected.Echo('Y')
      .Line("`2\"`3I'm sorry. You don't have enough gold to buy this `5Angry Hampster`3.`2\"")
      .Blank()
      .More();
  Leaving(Menu(expected));
  const std::string_view question = "Buy the `5Angry Hampster`2? [`5N`2]:`% ";
  const size_t at = visit.find(question);
  ASSERT_NE(at, std::string_view::npos);
  EXPECT_EQ(visit.substr(at + question.size(), expected.Text().size()), expected.Text());
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(PetShopTest, SellingALawyerPaysHalfItsPriceAndTakesItsBonus) {
  HostFixture host;
  PlayerRecord caller = Caller(1000);
  caller.WeaponNumber = 10;
  caller.WeaponName = "Lawyer";
  caller.Strength = 100;  // below the bonus: the whole bonus still goes
  host.WritePlayer(0, caller);
  EXPECT_EQ(VisitPetShop(host, "sy "), 0);
  ExpectedScreen expected(testing::kColorAfterSquarePrompt);
  Head(Menu(Greeting(expected)).Blank())
      .Line("`2\"`3I'll buy your `5Lawyer`3 for `5500000`2\"")
      .Blank(2)
      .Prompt("`2Sell your `5Lawyer`2? [`5N`2]:`% ")
      .Echo('Y')
      .Blank()
      .Line("`2\"`3Thank you! And here's your money.`2\"")
      .Blank()
      .More();
  Leaving(Menu(expected));
  ExpectVisit(host, expected);

  const PlayerRecord after = host.ReadPlayer(0);
  EXPECT_EQ(after.Gold, 501000);
  EXPECT_EQ(after.Strength, -150);
  EXPECT_EQ(after.WeaponNumber, 0);
  EXPECT_EQ(after.WeaponName, "Foul Language");
}

TEST(PetShopTest, HoldingAWeaponBuyingOffersToBuyItAndShowsNoList) {
  HostFixture host;
  PlayerRecord caller = Caller(400000000);
  caller.WeaponNumber = 3;
  caller.WeaponName = "Big Stick";
  host.WritePlayer(0, caller);
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitPetShop(host, "b "), 0);
  ExpectedScreen expected(testing::kColorAfterSquarePrompt);
  Head(Menu(Greeting(expected)).Echo('B'))
      .Line("`2\"`3I'm sure you won't need that `5Big Stick`3 once you have one of these")
      .Line("terrible beasts. I'll be happy to buy it from you,`2\" offers `@Rahkar`2.")
      .Blank()
      .More();
  Leaving(Menu(expected));
  ExpectVisit(host, expected);
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(PetShopTest, NothingToSellCallsTheCallerBySalutation) {
  struct {
    const char* name;
    uint8_t sex;
    std::string_view salutation;
  } cases[] = {{"male", 0, "sir"}, {"female", 5, "madam"}, {"sex 6", 6, "sir"}};
  for (const auto& c : cases) {
    HostFixture host;
    PlayerRecord caller = Caller(1000);
    caller.Sex = c.sex;
    host.WritePlayer(0, caller);
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(VisitPetShop(host, "s "), 0) << c.name;
    ExpectedScreen expected(testing::kColorAfterSquarePrompt);
    Head(Menu(Greeting(expected)).Blank())
        .Line("`2\"`3I'm sorry, " + std::string(c.salutation) +
              ", but you don't have a weapon for me to buy.`2\"")
        .Blank(2)
        .More();
    Leaving(Menu(expected));
    const std::string_view visit = AfterSquarePrompt(host.Transcript());
    EXPECT_EQ(visit.substr(0, expected.Text().size()), expected.Text()) << c.name;
    EXPECT_EQ(host.PlayerFileBytes(), before) << c.name;
  }
}

}  // namespace
}  // namespace quill
