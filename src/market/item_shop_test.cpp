// The buy-and-sell dialogue as both shops run it: what reaches player.dat, which keys do what,
// and when the record changes. The shops' screens word for word are golden files of the
// end-to-end tests (tests/golden/screens/).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "testing/host_fixture.h"
#include "testing/scripted_door.h"
#include "text/color_text.h"

namespace quill {
namespace {

using testing::AfterSquarePrompt;
using testing::HostFixture;
using testing::SamplePlayer;

// The upper limit of Gold, used for cases where a sum would pass it.
constexpr int32_t kMaxGold = std::numeric_limits<int32_t>::max();

// What the tests need to know of a shop, kept apart from the shop's own table so that a wrong
// field or text there shows up as a failure. The member pointers let one test body check either
// shop.
struct Shop {
  const char* Name;
  std::string_view Open;   // the key at the square and a key for the greeting's MORE
  std::string_view Leave;  // the key that leaves and a key for the leaving MORE
  std::string_view MenuPrompt;
  int16_t PlayerRecord::*Number;
  std::string PlayerRecord::*Held;
  int16_t PlayerRecord::*Raised;
  std::string_view NameAfterSale;
};

// Pet purchases land in the weapon fields and raise Strength.
constexpr Shop kPet = {"pet shop",
                       "r ",
                       "k ",
                       "What do you wish to do? [`5K`2]:`% ",
                       &PlayerRecord::WeaponNumber,
                       &PlayerRecord::WeaponName,
                       &PlayerRecord::Strength,
                       "Foul Language"};
// Clothes use the armor fields and Defense, and this shop's prompt names L, not K, as the leave
// key.
constexpr Shop kClothes = {"clothes shop",
                           "a ",
                           "l ",
                           "What do you wish to do? [`5L`2]:`% ",
                           &PlayerRecord::ArmorNumber,
                           &PlayerRecord::ArmorName,
                           &PlayerRecord::Defense,
                           "YOU'RE NAKED!!!!"};

// Ends exactly where the key is read, so whatever follows it in a transcript is the reaction to
// that key.
constexpr std::string_view kListPrompt = "What do you wish to buy? [`50 = Nothing`2]:   `% ";

// Enters the market and the shop, plays the keys at its menu, leaves the shop and the market.
int Visit(HostFixture& host, const Shop& shop, std::string_view keys) {
  // For the pet shop and the keys "bay " the whole script is "y r bay k g ". Keys passed in must
  // include one for each MORE they lead to, or the leaving keys would be taken by the wrong
  // prompts.
  return host.RunDoor("y " + std::string(shop.Open) + std::string(keys) + std::string(shop.Leave) +
                      "g ");
}

// The shop's menu screen as the visit first drew it (after the greeting's MORE), up to and
// including its prompt; empty if there is none.
std::string_view FirstMenuScreen(std::string_view visit, const Shop& shop) {
  // Includes the colour code, because the raw transcript is searched here, not a stripped one.
  constexpr std::string_view kMore = "MORE`0>";
  const size_t more = visit.find(kMore);
  if (more == std::string_view::npos) return {};
  const size_t start = more + kMore.size();
  const size_t prompt = visit.find(shop.MenuPrompt, start);
  if (prompt == std::string_view::npos) return {};
  // The end of the prompt less the start gives the length, so the screen includes everything drawn
  // between the MORE and the key.
  return visit.substr(start, prompt + shop.MenuPrompt.size() - start);
}

// The shop's menu screen follows the first time the text `after` is written.
void ExpectMenuAfter(const HostFixture& host, std::string_view after, const Shop& shop,
                     const std::string& name) {
  // Cutting off what came before the square's prompt makes the greeting's MORE the first one that
  // FirstMenuScreen finds.
  const std::string_view visit = AfterSquarePrompt(host.Transcript());
  const size_t at = visit.find(after);
  ASSERT_NE(at, std::string_view::npos) << name;
  // The visit's own first menu is the expected text, so the menu's wording isn't repeated here. An
  // empty one is refused below, since an empty text would match anywhere.
  const std::string_view menu = FirstMenuScreen(visit, shop);
  ASSERT_FALSE(menu.empty()) << name;
  // The comparison starts at the very next character, so even one extra line or MORE before the
  // menu fails it.
  EXPECT_EQ(visit.substr(at + after.size(), menu.size()), menu) << name;
}

// Number and name are set independently, so a test can hold pairs that no purchase makes, such as
// number 99. The statistic is left alone: a caller of this who cares about the bonus has to set it
// too.
PlayerRecord Holding(const Shop& shop, int16_t number, std::string_view name) {
  PlayerRecord player = SamplePlayer(7);
  player.*shop.Number = number;
  player.*shop.Held = std::string(name);
  return player;
}

// Each case starts from gold and a statistic chosen around a limit. Pet A costs 200 and gives 5,
// so 200 gold and Strength 20 end as 0 and 25, while 199 gold changes nothing. Pet O gives 1800:
// from 20 that makes 1820, but from 32000 it would make 33800 and is held at 32767.
TEST(ItemShopTest, APurchaseTakesThePriceAndAddsTheBonus) {
  struct {
    const char* Name;
    const Shop& InShop;
    uint8_t Sex;
    int32_t Gold;
    int16_t Raised;
    // Both branches end in a MORE, so the keys close with a space whether or not the purchase
    // succeeds. Mixed upper and lower case checks that both are accepted.
    std::string_view Keys;
    bool Bought;
    std::string_view Offer;  // as the dialogue writes it
    // For a refused purchase this is the name that the sample player starts with.
    std::string_view Stored;
    int16_t Number;
    int32_t GoldAfter;
    int16_t RaisedAfter;
  } cases[] = {
      {"pet A, gold equal to the price", kPet, 0, 200, 20, "bay ", true, "Angry Hampster",
       "Angry Hampster", 1, 0, 25},
      {"pet A, one gold short", kPet, 0, 199, 20, "BAY ", false, "Angry Hampster", "Foul Language",
       0, 199, 20},
      {"pet O, colour code dropped", kPet, 0, 400000000, 20, "bOy ", true, "The `0Green Dragon",
       "The Green Dragon", 15, 0, 1820},
      {"pet O, one gold short", kPet, 0, 399999999, 20, "boY ", false, "The `0Green Dragon",
       "Foul Language", 0, 399999999, 20},
      {"pet J, no separators in the offer", kPet, 5, kMaxGold, 20, "Bjy ", true, "Lawyer", "Lawyer",
       10, kMaxGold - 1000000, 270},
      {"pet O, Strength held at its largest", kPet, 0, 400000000, 32000, "boy ", true,
       "The `0Green Dragon", "The Green Dragon", 15, 0, 32767},
      {"pet A, negative gold", kPet, 0, -5, 20, "bay ", false, "Angry Hampster", "Foul Language", 0,
       -5, 20},
      {"clothes A, gold equal to the price", kClothes, 0, 200, 10, "bay ", true, "Swimsuit",
       "Swimsuit", 1, 0, 11},
      {"clothes C, list says Clown Suit", kClothes, 0, 5000, 10, "bcy ", true, "Clown Costume",
       "Clown Costume", 3, 2000, 20},
      {"clothes H, list says Basebal", kClothes, 5, 200000, 10, "bhy ", true, "Baseball Uniform",
       "Baseball Uniform", 8, 0, 85},
      {"clothes O, list says Woven", kClothes, 0, 400000001, 10, "BOY ", true, "Dragon Scales",
       "Dragon Scales", 15, 1, 1010},
      {"clothes O, one gold short", kClothes, 5, 399999999, 10, "boy ", false, "Dragon Scales",
       "YOU'RE NAKED!!!!", 0, 399999999, 10},
      {"clothes F, female", kClothes, 5, 100000, 10, "bfy ", true, "Girl Scout Uniform",
       "Girl Scout Uniform", 6, 0, 45},
      {"clothes F, male", kClothes, 0, 100000, 10, "bfy ", true, "Boy Scout Uniform",
       "Boy Scout Uniform", 6, 0, 45},
      {"clothes L, female", kClothes, 5, 10000000, 10, "bly ", true, "Supergirl Costume",
       "Supergirl Costume", 12, 0, 310},
      {"clothes L, sex 1", kClothes, 1, 10000000, 10, "bly ", true, "Superman Costume",
       "Superman Costume", 12, 0, 310},
      {"clothes D, Defense held at its largest", kClothes, 0, 10000, 32760, "bdy ", true, "Tuxedo",
       "Tuxedo", 4, 0, 32767},
  };
  for (const auto& c : cases) {
    HostFixture host;
    PlayerRecord caller = SamplePlayer(7);
    caller.Sex = c.Sex;
    caller.Gold = c.Gold;
    caller.*c.InShop.Raised = c.Raised;
    host.WritePlayer(0, caller);
    // Taken after the case's player is written, so it is the state that a refused purchase has to
    // preserve.
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(Visit(host, c.InShop, c.Keys), 0) << c.Name;

    // The two shops colour their speech and items differently; without the codes one expected text
    // fits both.
    const std::string plain = StripColorCodes(host.Transcript());
    EXPECT_NE(plain.find("Good choice! I'll sell you that " + StripColorCodes(c.Offer) + " for "),
              std::string::npos)
        << c.Name;
    // The MORE is part of the text, to check that the refusal pauses before the menu clears it
    // away.
    const std::string sorry =
        "You don't have enough gold to buy this " + StripColorCodes(c.Offer) + ".\"\n\n<MORE>";
    const std::string thanks =
        "I know you'll be so happy with your new " + StripColorCodes(c.Offer) + "\"\n\n<MORE>";
    EXPECT_NE(plain.find(c.Bought ? thanks : sorry), std::string::npos) << c.Name;
    // The other outcome's text must be absent too, or a visit that both refused and sold would
    // pass.
    EXPECT_EQ(plain.find(c.Bought ? sorry : thanks), std::string::npos) << c.Name;
    if (!c.Bought) {
      // Comparing the bytes of the file also catches a change to a field that the checks below
      // don't read.
      EXPECT_EQ(host.PlayerFileBytes(), before) << c.Name;
    }
    const PlayerRecord after = host.ReadPlayer(0);
    EXPECT_EQ(after.*c.InShop.Held, c.Stored) << c.Name;
    EXPECT_EQ(after.*c.InShop.Number, c.Number) << c.Name;
    EXPECT_EQ(after.Gold, c.GoldAfter) << c.Name;
    EXPECT_EQ(after.*c.InShop.Raised, c.RaisedAfter) << c.Name;
  }
}

// A sale pays half the row's price and takes off the full bonus. For pet row 10 that is 500000
// gold and 250 Strength, so 1000 gold and Strength 300 become 501000 and 50. A statistic may go
// below zero, as 100 less 250 gives -150, and sums past a field's range stop at its limit: adding
// 100 to 50 below the largest gold gives the largest.
TEST(ItemShopTest, ASalePaysHalfThePriceAndTakesTheWholeBonus) {
  struct {
    const char* Name;
    const Shop& InShop;
    int16_t Number;
    std::string_view Held;
    int32_t Gold;
    int16_t Raised;
    std::string_view Keys;
    // What the shopkeeper names, kept apart from GoldAfter because the two differ when the gold is
    // held at its limit.
    int32_t Offered;
    int32_t GoldAfter;
    int16_t RaisedAfter;
  } cases[] = {
      {"pet 10, Lawyer", kPet, 10, "Lawyer", 1000, 300, "sy ", 500000, 501000, 50},
      {"pet 10, Strength below the bonus", kPet, 10, "Lawyer", 1000, 100, "SY ", 500000, 501000,
       -150},
      {"pet 10, whatever its name", kPet, 10, "Shyster", 0, 250, "sy ", 500000, 500000, 0},
      {"pet 1, gold held at its largest", kPet, 1, "Angry Hampster", kMaxGold - 50, 20, "sy ", 100,
       kMaxGold, 15},
      {"pet 15, Strength held at its smallest", kPet, 15, "The Green Dragon", 0, -32000, "sy ",
       200000000, 200000000, -32768},
      {"clothes 11", kClothes, 11, "Batman Costume", 0, 300, "sy ", 2000000, 2000000, 75},
      {"clothes 1", kClothes, 1, "Swimsuit", 5, 1, "Sy ", 100, 105, 0},
      {"clothes 15, Defense held at its smallest", kClothes, 15, "Dragon Scales", 0, -32767, "sY ",
       200000000, 200000000, -32768},
      // Numbers with no row: offered nothing, nothing taken off, the slot freed.
      {"pet 99", kPet, 99, "Mystery Beast", 1000, 40, "sy ", 0, 1000, 40},
      {"pet -3", kPet, -3, "Negative Newt", 1000, 40, "sy ", 0, 1000, 40},
      {"clothes 16", kClothes, 16, "Chain Mail", 1000, 40, "sy ", 0, 1000, 40},
      {"clothes -32768", kClothes, -32768, "Odd Socks", 1000, 40, "sy ", 0, 1000, 40},
  };
  for (const auto& c : cases) {
    HostFixture host;
    PlayerRecord caller = Holding(c.InShop, c.Number, c.Held);
    caller.Gold = c.Gold;
    caller.*c.InShop.Raised = c.Raised;
    host.WritePlayer(0, caller);
    EXPECT_EQ(Visit(host, c.InShop, c.Keys), 0) << c.Name;

    const std::string plain = StripColorCodes(host.Transcript());
    // The offer, the question and the echoed Y are matched as one run of text, so nothing can be
    // written between them. The amount is expected without separators.
    EXPECT_NE(
        plain.find("\"I'll buy your " + std::string(c.Held) + " for " + std::to_string(c.Offered) +
                   "\"\n\n\nSell your " + std::string(c.Held) + "? [N]: Y\n"),
        std::string::npos)
        << c.Name;
    const PlayerRecord after = host.ReadPlayer(0);
    EXPECT_EQ(after.Gold, c.GoldAfter) << c.Name;
    EXPECT_EQ(after.*c.InShop.Raised, c.RaisedAfter) << c.Name;
    // These two hold in every case, with or without a row: after a sale the slot is free again.
    EXPECT_EQ(after.*c.InShop.Number, 0) << c.Name;
    EXPECT_EQ(after.*c.InShop.Held, c.InShop.NameAfterSale) << c.Name;
  }
}

TEST(ItemShopTest, AKeyThatNamesNoRowAtTheListReturnsToTheMenuSilently) {
  for (const Shop* shop : {&kPet, &kClothes}) {
    // P and @ are the neighbours of the range A to O on either side, so a limit wrong by one shows
    // here. The lower case p checks that the limit applies after the key is made upper case.
    for (std::string_view key : {"0", "\r", "p", "P", "z", "@", " ", "\x1b"}) {
      // The key's number, because some of these keys can't be printed.
      const std::string name = std::string(shop->Name) + " key " + std::to_string(key[0]);
      HostFixture host;
      const std::string before = host.PlayerFileBytes();
      // No space follows the key: a MORE at this point would take the leave key, and the visit
      // would go astray.
      EXPECT_EQ(Visit(host, *shop, "b" + std::string(key)), 0) << name;
      ExpectMenuAfter(host, kListPrompt, *shop, name);
      EXPECT_EQ(host.PlayerFileBytes(), before) << name;
    }
  }
}

TEST(ItemShopTest, AnyAnswerButYCancelsAndEchoesN) {
  for (const Shop* shop : {&kPet, &kClothes}) {
    // Carriage return and space are here because the prompt shows N as its default.
    for (std::string_view answer : {"n", "N", "\r", " ", "1", "x", "\x1b"}) {
      for (std::string_view question : {"buy", "sell"}) {
        const std::string name = std::string(shop->Name) + " " + std::string(question) +
                                 " answer " + std::to_string(answer[0]);
        HostFixture host;
        // Buying needs an empty slot and selling a filled one; otherwise the shop would refuse
        // before it asked the question under test.
        host.WritePlayer(0, Holding(*shop, question == "buy" ? 0 : 5, "Held Thing"));
        const std::string before = host.PlayerFileBytes();
        // A purchase takes one key more, to pick row A, before its question comes up.
        const std::string keys = (question == "buy" ? "ba" : "s") + std::string(answer);
        EXPECT_EQ(Visit(host, *shop, keys), 0) << name;
        // The end of the question is the same for both trades and both shops, so one text covers
        // all four pairs.
        ExpectMenuAfter(host, "? [`5N`2]:`% N\n", *shop, name);
        EXPECT_EQ(host.PlayerFileBytes(), before) << name;
      }
    }
  }
}

TEST(ItemShopTest, EveryMenuKeyButBAndSLeavesTheShop) {
  for (const Shop* shop : {&kPet, &kClothes}) {
    for (std::string_view key : {"k", "K", "l", "L", "\r", "x", "0"}) {
      const std::string name = std::string(shop->Name) + " key " + std::to_string(key[0]);
      // Visit isn't used, because it would add the shop's usual leave key after the one being
      // tested. The first space answers the leaving MORE and the second the one after G.
      HostFixture host;
      // The key leaves at once, and the square's G ends the run.
      EXPECT_EQ(host.RunDoor("y " + std::string(shop->Open) + std::string(key) + " g "), 0) << name;
      const std::string_view visit = AfterSquarePrompt(host.Transcript());
      const size_t menu_end = visit.find(shop->MenuPrompt);
      ASSERT_NE(menu_end, std::string_view::npos) << name;
      const std::string_view rest = visit.substr(menu_end + shop->MenuPrompt.size());
      // The clear screen comes directly after the prompt, so the key isn't echoed.
      EXPECT_TRUE(rest.starts_with("\f")) << name;
      // The menu must not be drawn a second time, as it would be if the key had been ignored.
      EXPECT_EQ(rest.find(shop->MenuPrompt), std::string_view::npos) << name;
      EXPECT_NE(rest.find("This is version 1.1\n"), std::string_view::npos) << name;
    }
  }
}

// The record changes only once the MORE after the thank-you line is answered: a line that
// drops there leaves the item unbought or unsold.
TEST(ItemShopTest, ADropAtTheMoreAfterTheThanksLeavesTheRecordAsItWas) {
  // Each case stops its keys just before the final MORE is answered, with one purchase and one
  // sale for each shop.
  struct {
    const char* Name;
    const Shop& InShop;
    int16_t Number;
    std::string_view Keys;
    // Matched with its colour codes, because the raw transcript is compared. The end of the text
    // is the MORE itself, which proves that the drop came there and not at an earlier prompt.
    std::string_view Thanks;
  } cases[] = {
      {"pet buy", kPet, 0, "bay", "so happy with your new `5Angry Hampster`2\"\n\n`0<`2MORE`0>"},
      {"pet sell", kPet, 4, "sy", "here's your money.`2\"\n\n`0<`2MORE`0>"},
      {"clothes buy", kClothes, 0, "bay", "so happy with your new `@Swimsuit`2\"\n\n`0<`2MORE`0>"},
      {"clothes sell", kClothes, 4, "sy", "here's your money.`2\"\n\n`0<`2MORE`0>"},
  };
  for (const auto& c : cases) {
    HostFixture host;
    // The name follows the number: an empty slot gets the shop's name for it, a filled one a name
    // to sell.
    host.WritePlayer(0,
                     Holding(c.InShop, c.Number, c.Number ? "Doberman" : c.InShop.NameAfterSale));
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(host.RunDoor("y " + std::string(c.InShop.Open) + std::string(c.Keys)), 0) << c.Name;
    // The script has run out of keys, which the transcript marks with {DROP}.
    EXPECT_TRUE(host.Transcript().ends_with(std::string(c.Thanks) + "{DROP}")) << c.Name;
    EXPECT_EQ(host.PlayerFileBytes(), before) << c.Name;

    // One key more at that MORE, and the drop at the menu finds the record changed.
    EXPECT_EQ(host.RunDoor("y " + std::string(c.InShop.Open) + std::string(c.Keys) + " "), 0)
        << c.Name;
    EXPECT_TRUE(host.Transcript().ends_with(std::string(c.InShop.MenuPrompt) + "{DROP}")) << c.Name;
    // One check serves both directions: a purchase turns 0 into 1, a sale turns 4 into 0.
    EXPECT_NE(host.ReadPlayer(0).*c.InShop.Number, c.Number) << c.Name;
  }
}

TEST(ItemShopTest, AfterASaleBuyingIsOpenAgain) {
  for (const Shop* shop : {&kPet, &kClothes}) {
    HostFixture host;
    PlayerRecord caller = Holding(*shop, 2, "Second Hand");
    // With no gold to begin with, the purchase can only be paid for out of the sale.
    caller.Gold = 0;
    caller.*shop->Raised = 100;
    host.WritePlayer(0, caller);
    // Sells row 2 for 500, then buys row A for 200.
    EXPECT_EQ(Visit(host, *shop, "sy bay "), 0) << shop->Name;
    // 0 + 500 - 200 leaves 300 gold. Strength goes 100 - 10 + 5 = 95 and Defense 100 - 3 + 1 = 98,
    // so the old bonus is gone before the new one counts.
    const PlayerRecord after = host.ReadPlayer(0);
    EXPECT_EQ(after.*shop->Number, 1) << shop->Name;
    EXPECT_EQ(after.Gold, 300) << shop->Name;
    EXPECT_EQ(after.*shop->Raised, shop == &kPet ? 100 - 10 + 5 : 100 - 3 + 1) << shop->Name;
  }
}

}  // namespace
}  // namespace quill
