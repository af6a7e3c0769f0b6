// Rahkar's pet shop: the way through its dialogue and what it leaves in player.dat. The screens
// word for word are golden files of the end-to-end tests (tests/golden/screens/pet_*.screen).
#include <gtest/gtest.h>

#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::AfterSquarePrompt;
using testing::HostFixture;
using testing::SamplePlayer;

// Enters the market, opens the pet shop and passes its greeting; plays the keys at the shop's
// menu, then kicks Rahkar and leaves the market.
int VisitPetShop(HostFixture& host, std::string_view keys) {
  // A blank passes each MORE prompt: after y, after the greeting that r opens, after the kick and
  // after g. The keys given must end back at the shop's menu, or the k would answer some other
  // question.
  return host.RunDoor("y r " + std::string(keys) + "k g ");
}

constexpr std::string_view kMenuPrompt = "What do you wish to do? [`5K`2]:`% ";

// Searches only what AfterSquarePrompt gives of the transcript, so that text from the entrance or
// the square's first drawing cannot count as the shop's.
bool Shows(const HostFixture& host, std::string_view text) {
  return AfterSquarePrompt(host.Transcript()).find(text) != std::string_view::npos;
}

// The sample player with only the Gold changed, so that a test sets just what its case depends on.
PlayerRecord Caller(int32_t gold) {
  PlayerRecord player = SamplePlayer(1);
  player.Gold = gold;
  return player;
}

TEST(PetShopTest, GreetsShowsTheMenuAndKickingRahkarLeaves) {
  HostFixture host;
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitPetShop(host, ""), 0);
  const std::string_view visit = AfterSquarePrompt(host.Transcript());
  // The greeting, its MORE, the menu once, the kick and its MORE, and the square again.
  const size_t greeting = visit.find("My name is `@Rahkar");
  const size_t menu = visit.find(kMenuPrompt);
  const size_t kick = visit.find("You kick `@Rahkar");
  ASSERT_NE(greeting, std::string_view::npos) << visit;
  ASSERT_NE(menu, std::string_view::npos) << visit;
  ASSERT_NE(kick, std::string_view::npos) << visit;
  EXPECT_LT(greeting, menu);
  // A form feed right after the prompt: the kick clears the screen without echoing its key.
  EXPECT_EQ(visit.substr(menu + kMenuPrompt.size(), 1), "\f") << visit;
  EXPECT_EQ(visit.find(kMenuPrompt, menu + 1), std::string_view::npos) << visit;
  // The square's title must come straight after the MORE prompt and a cleared screen, which shows
  // that the kick leads out of the shop.
  EXPECT_TRUE(visit.substr(kick).find("MORE`0>\f\n`%The `4Ashen Wyrm") != std::string_view::npos)
      << visit;
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(PetShopTest, BuyingShowsTheListTheOfferAndTheThanks) {
  HostFixture host;
  // Exactly the price of the first animal, so the purchase must succeed and leave 0.
  host.WritePlayer(0, Caller(200));
  // b opens the list, a picks the first row, y accepts the offer and the blank passes the MORE
  // prompt back to the menu.
  EXPECT_EQ(VisitPetShop(host, "bay "), 0);
  EXPECT_TRUE(Shows(host, "O.`2 The`0 Green Dragon`2..............."));
  EXPECT_TRUE(Shows(host, "that `5Angry Hampster`3 for `5200`2"));
  EXPECT_TRUE(Shows(host, "your new `5Angry Hampster`2"));

  const PlayerRecord after = host.ReadPlayer(0);
  EXPECT_EQ(after.Gold, 0);
  EXPECT_EQ(after.WeaponNumber, 1);
  EXPECT_EQ(after.WeaponName, "Angry Hampster");
  // The sample player's Strength plus the animal's bonus of 5.
  EXPECT_EQ(after.Strength, 25);
}

TEST(PetShopTest, OneGoldShortGetsTheSorryLineAndBuysNothing) {
  HostFixture host;
  // One below the price of 200, with the same keys as a purchase.
  host.WritePlayer(0, Caller(199));
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitPetShop(host, "bay "), 0);
  EXPECT_TRUE(Shows(host, "enough gold to buy this `5Angry Hampster`3."));
  EXPECT_FALSE(Shows(host, "your new"));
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
  EXPECT_TRUE(Shows(host, "your `5Lawyer`3 for `5500000`2"));

  const PlayerRecord after = host.ReadPlayer(0);
  // 1000 + 1000000 / 2 = 501000.
  EXPECT_EQ(after.Gold, 501000);
  // 100 - 250 = -150: Strength may fall below zero and is not held at 0.
  EXPECT_EQ(after.Strength, -150);
  EXPECT_EQ(after.WeaponNumber, 0);
  EXPECT_EQ(after.WeaponName, "Foul Language");
}

TEST(PetShopTest, HoldingAWeaponBuyingOffersToBuyItAndShowsNoList) {
  HostFixture host;
  // Enough for even the dearest animal, so a refusal can only come from the weapon held.
  PlayerRecord caller = Caller(400000000);
  caller.WeaponNumber = 3;
  // Not the name of the third row, which is Rabid Wombat: the refusal must show the name stored in
  // the record and not look it up by number.
  caller.WeaponName = "Big Stick";
  host.WritePlayer(0, caller);
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(VisitPetShop(host, "b "), 0);
  EXPECT_TRUE(Shows(host, "that `5Big Stick`3 once you have"));
  // This text belongs to the list of animals, so its absence shows that the list was skipped.
  EXPECT_FALSE(Shows(host, "[`50 = Nothing`2]"));
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

TEST(PetShopTest, NothingToSellCallsTheCallerBySalutation) {
  struct {
    const char* Name;
    uint8_t Sex;
    std::string_view Salutation;
  } cases[] = {{"male", 0, "sir"}, {"female", 5, "madam"}, {"sex 6", 6, "sir"}};
  for (const auto& c : cases) {
    HostFixture host;
    PlayerRecord caller = Caller(1000);
    caller.Sex = c.Sex;
    host.WritePlayer(0, caller);
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(VisitPetShop(host, "s "), 0) << c.Name;
    EXPECT_TRUE(Shows(host, "sorry, " + std::string(c.Salutation) + ", but")) << c.Name;
    // Asking to sell with nothing held must not touch the record.
    EXPECT_EQ(host.PlayerFileBytes(), before) << c.Name;
  }
}

}  // namespace
}  // namespace quill
