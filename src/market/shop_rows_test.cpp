// Every row of every shop, written down once from what each shop sells: its letter, name,
// price, bonus or effect, and its line in the list as the caller sees it. Each row is bought at
// a price the caller can just pay, and each item sold back, and what the caller saw and what
// reached player.dat must be the row's: a price, bonus or name off anywhere fails its row.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"
#include "text/color_text.h"

namespace quill {
namespace {

using testing::HostFixture;

// How the test walks to a shop and what its texts around a row look like.
struct Shop {
  const char* Name;
  // Spaces answer MORE prompts: in "y r " the letters are choices and each space goes on from the
  // screen that follows.
  std::string_view Enter;  // from the entrance to the shop's menu
  std::string_view Leave;  // from the shop's menu out of the market
  // The line that names the row's price, as it holds the name and the price.
  std::string (*Charge)(std::string_view name, const std::string& price);
  std::string (*BuyQuestion)(std::string_view name);
  // The item shops' record fields: the row number held, its name, the statistic it raises.
  int16_t PlayerRecord::*Number = nullptr;
  // Member pointers let one test read and write the weapon fields for one shop and the armor
  // fields for another; the shops that price by Level leave them null.
  std::string PlayerRecord::*Held = nullptr;
  int16_t PlayerRecord::*Raised = nullptr;
  std::string_view NameAfterSale = {};
  std::string (*Sale)(std::string_view name, const std::string& price) = nullptr;
};

// Pets live in the weapon fields and raise Strength. This shop is left with k where the other
// three use l, and its charge and sale lines differ only in "that" against "your".
const Shop kPet = {
    .Name = "pet shop",
    .Enter = "y r ",
    .Leave = "k g ",
    .Charge =
        [](std::string_view name, const std::string& price) {
          return "that `5" + std::string(name) + "`3 for `5" + price + "`2\"";
        },
    .BuyQuestion = [](std::string_view name) { return "Buy the `5" + std::string(name) + "`2?"; },
    .Number = &PlayerRecord::WeaponNumber,
    .Held = &PlayerRecord::WeaponName,
    .Raised = &PlayerRecord::Strength,
    .NameAfterSale = "Foul Language",
    .Sale =
        [](std::string_view name, const std::string& price) {
          return "your `5" + std::string(name) + "`3 for `5" + price + "`2\"";
        },
};

// Works as kPet does, but on the armor fields and Defense, and with the codes `@ and `# in the
// charge and sale lines; the purchase question has the same form as the pet shop's.
const Shop kClothes = {
    .Name = "clothes shop",
    .Enter = "y a ",
    .Leave = "l g ",
    .Charge =
        [](std::string_view name, const std::string& price) {
          return "that `@" + std::string(name) + "`# for `@" + price + "`2\"";
        },
    .BuyQuestion = [](std::string_view name) { return "Buy the `5" + std::string(name) + "`2?"; },
    .Number = &PlayerRecord::ArmorNumber,
    .Held = &PlayerRecord::ArmorName,
    .Raised = &PlayerRecord::Defense,
    .NameAfterSale = "YOU'RE NAKED!!!!",
    .Sale =
        [](std::string_view name, const std::string& price) {
          return "your `@" + std::string(name) + "`# for `@" + price + "`2\"";
        },
};

// The charge line names no item, so Charge ignores its first argument. Number, Held, Raised and
// Sale stay null, which marks a shop that prices by Level and has no sale to test.
const Shop kRestaurant = {
    .Name = "restaurant",
    .Enter = "y e ",
    .Leave = "l g ",
    .Charge = [](std::string_view,
                 const std::string& price) { return "That'll be $`5" + price + "`% please."; },
    .BuyQuestion = [](std::string_view name) { return "Buy the " + std::string(name) + "?"; },
};

// Its charge line differs from the restaurant's only in the colour codes around the price: `0 and
// `4 instead of `5 and `%.
const Shop kRareItems = {
    .Name = "rare items shop",
    .Enter = "y c ",
    .Leave = "l g ",
    .Charge = [](std::string_view,
                 const std::string& price) { return "That'll be $`0" + price + "`4 please."; },
    .BuyQuestion = [](std::string_view name) { return "Buy the " + std::string(name) + "?"; },
};

// The counter shops price by Level: their rows are bought, and their menus shown, at this one.
constexpr int16_t kLevel = 7;

// Item rows are filled by position, so the order of the fields up to FemaleList is built into
// kRows; counter rows name their fields to skip those they lack, and designators must follow the
// same order. Moving a field here means changing both kinds of row.
struct Row {
  const Shop& InShop;
  char Letter;
  int16_t Number = 0;                // the item shops' row number, which the record holds
  // May hold colour codes, as in "The `0Green Dragon": the dialogue shows them, while the record
  // holds plain "The Green Dragon".
  std::string_view Name;             // as the dialogue names the row
  // For a counter row the charge is Price * kLevel, so the hamburger's 20 becomes 140; an item
  // row's is charged as it stands.
  int32_t Price;                     // the counter shops': per Level
  int16_t Bonus = 0;                 // the item shops'
  // Written out rather than worked out from Price, though each item row has exactly half: 150000
  // and 75000 for the King Cobra.
  int32_t SellPrice = 0;             // the item shops'
  // The digit after the backquote is a colour code, so "`5200" shows 200 and "`51400" shows 1400.
  // Item prices carry commas here, while the charge line has plain digits.
  std::string_view List;             // the row's line in the list (the counter shops': at kLevel)
  std::string_view FemaleName = {};  // for a caller of Sex 5, where it differs
  std::string_view FemaleList = {};
  // Called without a null check for counter shops, so each of their rows must set it.
  void (*Effect)(PlayerRecord&) = nullptr;  // the counter shops'
  std::string_view EffectLine = {};
};

// The list may word an item differently from the dialogue, so both are kept: clothes row C is
// listed as Clown Suit and sold as Clown Costume. The counter rows' List prices already hold the
// factor 7, as in 800 * 7 = 5600 for the salad; a new kLevel needs new List texts.
const Row kRows[] = {
    {kPet, 'A', 1, "Angry Hampster", 200, 5, 100,
     "  `4A.`2 Angry Hampster.........................`5200"},
    {kPet, 'B', 2, "Hyper Guinea Pig", 1000, 10, 500,
     " `4 B.`2 Hyper Guinea Pig.....................`51,000"},
    {kPet, 'C', 3, "Rabid Wombat", 3000, 20, 1500,
     "`4  C.`2 Rabid Wombat.........................`53,000"},
    {kPet, 'D', 4, "Doberman", 10000, 30, 5000,
     "`4  D.`2 Doberman............................`510,000"},
    {kPet, 'E', 5, "Rattlesnake", 30000, 40, 15000,
     "`4  E.`2 Rattlesnake.........................`530,000"},
    {kPet, 'F', 6, "Warthog", 100000, 60, 50000,
     "`4  F.`2 Warthog............................`5100,000"},
    {kPet, 'G', 7, "King Cobra", 150000, 80, 75000,
     "`4  G.`2 King Cobra.........................`5150,000"},
    {kPet, 'H', 8, "Black Widow", 200000, 120, 100000,
     "`4  H.`2 Black Widow........................`5200,000"},
    {kPet, 'I', 9, "Gila Monster", 400000, 180, 200000,
     "`4  I.`2 Gila Monster.......................`5400,000"},
    {kPet, 'J', 10, "Lawyer", 1000000, 250, 500000,
     "`4  J.`2 Lawyer...........................`51,000,000"},
    {kPet, 'K', 11, "Upset Elephant", 4000000, 350, 2000000,
     "`4  K.`2 Upset Elephant...................`54,000,000"},
    {kPet, 'L', 12, "Wild Boar", 10000000, 500, 5000000,
     "`4  L.`2 Wild Boar.......................`510,000,000"},
    {kPet, 'M', 13, "Grizzly Bear", 40000000, 800, 20000000,
     "`4  M.`2 Grizzly Bear....................`540,000,000"},
    {kPet, 'N', 14, "Trained Lion", 100000000, 1200, 50000000,
     "`4  N.`2 Trained Lion...................`5100,000,000"},
    {kPet, 'O', 15, "The `0Green Dragon", 400000000, 1800, 200000000,
     "`4  O.`2 The`0 Green Dragon`2...............`5400,000,000"},

    {kClothes, 'A', 1, "Swimsuit", 200, 1, 100,
     "  `4A.`2 Swimsuit...............................`5200"},
    {kClothes, 'B', 2, "Ballerina Tu-Tu", 1000, 3, 500,
     " `4 B.`2 Ballerina Tu-Tu......................`51,000"},
    {kClothes, 'C', 3, "Clown Costume", 3000, 10, 1500,
     "`4  C.`2 Clown Suit...........................`53,000"},
    {kClothes, 'D', 4, "Tuxedo", 10000, 15, 5000,
     "`4  D.`2 Tuxedo..............................`510,000", "Ball Gown",
     "`4  D.`2 Ball Gown...........................`510,000"},
    {kClothes, 'E', 5, "Jeans & T-shirt", 30000, 25, 15000,
     "`4  E.`2 Jeans & T-shirt.....................`530,000"},
    {kClothes, 'F', 6, "Boy Scout Uniform", 100000, 35, 50000,
     "`4  F.`2 Boy Scout Uniform..................`5100,000", "Girl Scout Uniform",
     "`4  F.`2 Girl Scout Uniform.................`5100,000"},
    {kClothes, 'G', 7, "Basketball Uniform", 150000, 50, 75000,
     "`4  G.`2 Basketball Uniform.................`5150,000"},
    {kClothes, 'H', 8, "Baseball Uniform", 200000, 75, 100000,
     "`4  H.`2 Basebal Uniform....................`5200,000"},
    {kClothes, 'I', 9, "Football Uniform", 400000, 100, 200000,
     "`4  I.`2 Football Uniform...................`5400,000"},
    {kClothes, 'J', 10, "Hockey Uniform", 1000000, 150, 500000,
     "`4  J.`2 Hockey Uniform...................`51,000,000"},
    {kClothes, 'K', 11, "Batman Costume", 4000000, 225, 2000000,
     "`4  K.`2 Batman Costume...................`54,000,000", "Catwoman Costume",
     "`4  K.`2 Catwoman Costum..................`54,000,000"},
    {kClothes, 'L', 12, "Superman Costume", 10000000, 300, 5000000,
     "`4  L.`2 Superman Costume................`510,000,000", "Supergirl Costume",
     "`4  L.`2 Supergirl Costume...............`510,000,000"},
    {kClothes, 'M', 13, "ROTC Uniform", 40000000, 400, 20000000,
     "`4  M.`2 ROTC Uniform....................`540,000,000"},
    {kClothes, 'N', 14, "Army Fatigues", 100000000, 600, 50000000,
     "`4  N.`2 Army Fatigues..................`5100,000,000"},
    {kClothes, 'O', 15, "Dragon Scales", 400000000, 1000, 200000000,
     "`4  O.`2 Woven `0Green Dragon`2 Scales......`5400,000,000"},

    {.InShop = kRestaurant,
     .Letter = 'A',
     .Name = "food",
     .Price = 20,
     .List = "  `4A.`2 Hamburger............................`5140",
     .Effect = [](PlayerRecord& p) { p.HitPoints = p.MaxHitPoints; },
     .EffectLine = "`2You are totally refreshed!"},
    {.InShop = kRestaurant,
     .Letter = 'B',
     .Name = "food",
     .Price = 200,
     .List = " `4 B.`2 Cheeseburger.........................`51400",
     .Effect = [](PlayerRecord& p) { p.MaxHitPoints += 1; },
     .EffectLine = "`2Your max hit points goes up by one!"},
    {.InShop = kRestaurant,
     .Letter = 'C',
     .Name = "food",
     .Price = 500,
     .List = "`4  C.`2 Big Mac..............................`53500",
     .Effect = [](PlayerRecord& p) { p.Strength += 1; },
     .EffectLine = "`2Your strength is increased by one!"},
    {.InShop = kRestaurant,
     .Letter = 'D',
     .Name = "food",
     .Price = 800,
     .List = "`4  D.`2 Salad................................`55600",
     .Effect = [](PlayerRecord& p) { p.Charm += 1; },
     .EffectLine = "`2Eating rabbit food helps you look better!"},
    {.InShop = kRestaurant,
     .Letter = 'E',
     .Name = "food",
     .Price = 10,
     .List = "`4  E.`2 Fries................................`570",
     .Effect = [](PlayerRecord& p) { p.Experience += 10; },
     .EffectLine = "`2You get 10 experience points!"},

    // The gem's menu price and its charge are one multiplier, 3000.
    {.InShop = kRareItems,
     .Letter = 'A',
     .Name = "Gem",
     .Price = 3000,
     .List = "  `4A.`2 Gem..................................`521000",
     .Effect = [](PlayerRecord& p) { p.Gems += 1; }},
    {.InShop = kRareItems,
     .Letter = 'B',
     .Name = "Horse",
     .Price = 1000,
     .List = " `4 B.`2 Horse................................`57000",
     .Effect = [](PlayerRecord& p) { p.HasHorse = 1; }},
    {.InShop = kRareItems,
     .Letter = 'C',
     .Name = "Kid",
     .Price = 2000,
     .List = "`4  C.`2 Kid..................................`514000",
     .Effect = [](PlayerRecord& p) { p.Kids += 1; }},
};

// Only kPet and kClothes set Number, so it serves as the mark of an item shop.
bool IsItemShop(const Shop& shop) { return shop.Number != nullptr; }

std::string RowName(const Row& row) {
  return std::string(1, row.Letter) + " of the " + row.InShop.Name;
}

// A caller of Level kLevel with the gold and whose values every effect can be seen to change.
PlayerRecord Caller(uint8_t sex, int32_t gold) {
  // The sample fills the fields not set here. Hit points of 5 below a maximum of 50 make the
  // hamburger's refill visible, and HasHorse at 0 lets the horse's 1 show.
  PlayerRecord player = testing::SamplePlayer(1);
  player.Sex = sex;
  player.Level = kLevel;
  player.Gold = gold;
  player.HitPoints = 5;
  player.MaxHitPoints = 50;
  player.HasHorse = 0;
  return player;
}

// Built from iterators, so zero bytes inside the record are kept and the length stays whole.
std::string Bytes(const PlayerRecord& player) {
  const auto bytes = EncodePlayerRecord(player);
  return std::string(bytes.begin(), bytes.end());
}

// The newlines on both sides make it a full-line match: a line ending in 140 is not found inside
// one ending in 1400.
bool ShowsLine(const std::string& transcript, std::string_view line) {
  return transcript.find("\n" + std::string(line) + "\n") != std::string::npos;
}

// Buys each row twice, as Sex 0 and as Sex 5, in a fresh host with exactly the price in gold. A
// charge one too high would be refused and one too low would leave gold over, so either shows in
// the record.
TEST(ShopRowsTest, EachRowShowsItsLineChargesItsPriceAndGivesItsBonusOrEffect) {
  for (const Row& row : kRows) {
    const Shop& shop = row.InShop;
    const int32_t price = IsItemShop(shop) ? row.Price : row.Price * kLevel;
    for (const uint8_t sex : {uint8_t{0}, uint8_t{5}}) {
      const bool female = sex == 5;
      const std::string context = RowName(row) + (female ? ", Sex 5" : ", Sex 0");
      const std::string_view name = female && !row.FemaleName.empty() ? row.FemaleName : row.Name;
      const std::string_view list = female && !row.FemaleList.empty() ? row.FemaleList : row.List;

      HostFixture host;
      host.WritePlayer(0, Caller(sex, price));
      const PlayerRecord before = host.ReadPlayer(0);  // as player.dat holds it, byte for byte
      // The restaurant offers fries with every dish but fries: declined.
      const std::string fries = &shop == &kRestaurant && row.Letter != 'E' ? "n" : "";
      // For the hamburger this gives "y e bAny l g ": b opens the list, A picks the dish, n
      // declines fries, y buys and the space answers MORE. Starting from std::string matters,
      // since row.Letter is a char and must be appended as one.
      const std::string keys =
          std::string(shop.Enter) + "b" + row.Letter + fries + "y " + std::string(shop.Leave);
      EXPECT_EQ(host.RunDoor(keys), 0) << context;
      const std::string& seen = host.Transcript();
      EXPECT_TRUE(ShowsLine(seen, list)) << context << ": no line " << list << "\n" << seen;
      EXPECT_NE(seen.find(shop.Charge(name, std::to_string(price))), std::string::npos)
          << context << "\n"
          << seen;
      EXPECT_NE(seen.find(shop.BuyQuestion(name)), std::string::npos) << context;

      PlayerRecord expected = before;
      expected.Gold = 0;
      if (IsItemShop(shop)) {
        expected.*shop.Number = row.Number;
        expected.*shop.Held = StripColorCodes(name);
        expected.*shop.Raised += row.Bonus;
      } else {
        row.Effect(expected);
        if (!row.EffectLine.empty()) {
          // Codes are stripped so that the text matches whatever colour code stands before it.
          EXPECT_NE(seen.find(StripColorCodes(row.EffectLine)), std::string::npos) << context;
        }
      }
      // Record 0 comes first in the file and takes kPlayerRecordSize bytes. Comparing all of them
      // also fails on a field the row should not have touched.
      EXPECT_EQ(host.PlayerFileBytes().substr(0, kPlayerRecordSize), Bytes(expected)) << context;
    }
  }
}

// Puts the item straight into the record instead of buying it first, so selling is tested apart
// from buying.
TEST(ShopRowsTest, EachItemSellsForItsSellPriceAndTakesItsBonusBack) {
  for (const Row& row : kRows) {
    const Shop& shop = row.InShop;
    // Must come before the lines below, which go through member pointers and a Sale that are null
    // for counter shops.
    if (!IsItemShop(shop)) continue;
    const std::string context = RowName(row);
    // Stripped because a bought item is held that way, and the sale line is expected to show the
    // name from the record.
    const std::string held = StripColorCodes(row.Name);
    HostFixture host;
    PlayerRecord holding = Caller(0, 1000);
    holding.*shop.Number = row.Number;
    holding.*shop.Held = held;
    // Any bonus above 100 takes the statistic below zero: the Green Dragon's 1800 leaves 100 -
    // 1800 = -1700, which the test expects as it is, with no stop at 0.
    holding.*shop.Raised = 100;
    host.WritePlayer(0, holding);
    const PlayerRecord before = host.ReadPlayer(0);
    EXPECT_EQ(host.RunDoor(std::string(shop.Enter) + "sy " + std::string(shop.Leave)), 0)
        << context;
    EXPECT_NE(host.Transcript().find(shop.Sale(held, std::to_string(row.SellPrice))),
              std::string::npos)
        << context << "\n"
        << host.Transcript();

    PlayerRecord expected = before;
    expected.Gold = 1000 + row.SellPrice;
    // A Number of 0 means nothing is held; the name field gets the shop's own text for that.
    expected.*shop.Number = 0;
    expected.*shop.Held = std::string(shop.NameAfterSale);
    expected.*shop.Raised -= row.Bonus;
    EXPECT_EQ(host.PlayerFileBytes().substr(0, kPlayerRecordSize), Bytes(expected)) << context;
  }
}

}  // namespace
}  // namespace quill
