/*
 * Runs the buy-and-sell dialogue for a shop described wholly by a table, including which record
 * fields it works on through member pointers. After the greeting, a menu loop sends the caller to
 * buying or selling, and both return to the menu whatever happens. The held item's number links
 * the two: buying requires it to be 0 and stores the row's index plus one, and selling uses it to
 * find the price and bonus again. Both change the record only after their last MORE prompt, so an
 * interrupted deal leaves it untouched.
 */
#include "market/item_shop.h"

#include <initializer_list>

#include "base/plain_text.h"
#include "doorkit/door_kit.h"
#include "hostfiles/field_arithmetic.h"
#include "market/market_square.h"
#include "market/shop_helpers.h"
#include "text/color_text.h"

namespace quill {
namespace {

// Copies the parts at once, so views of temporaries, such as a number just turned to text, are
// still alive when they are read.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

void WriteLines(Kit& kit, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) DoorWriteLn(kit, line);
}

// Goes by Sex, not by the Salutation, and falls back to the common name when the row has no female
// one. A female caller gets "Ball Gown" for row D but "Swimsuit" for row A.
std::string_view OfferName(const PlayerRecord& player, const ShopRow& row) {
  return player.Sex == kFemale && !row.FemaleOfferName.empty() ? row.FemaleOfferName
                                                               : row.OfferName;
}

// A price as the list shows it: "1,000,000". Prices are never negative.
std::string WithSeparators(int32_t price) {
  std::string text = NumberToText(price);
  // Works from the right so that earlier positions stay valid: 1000000 becomes 1000,000 and then
  // 1,000,000. A minus sign would be counted as a digit, which is why prices must not be negative.
  for (size_t at = text.size(); at > 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

// The row's line in the list, with the price the row charges.
std::string ListLine(const PlayerRecord& player, const ShopRow& row) {
  // The list line has its own test for an empty female text, apart from the offer name's, so a row
  // may set either one alone.
  const std::string_view line =
      player.Sex == kFemale && !row.FemaleListLine.empty() ? row.FemaleListLine : row.ListLine;
  return std::string(line) + WithSeparators(row.Price);
}

void Buy(MarketVisit& visit, const ItemShop& shop) {
  Kit& kit = visit.DoorKit;
  PlayerRecord& player = visit.Records.Player;
  KitWriteLine(kit, "B");
  ShopHead(kit, shop.Title);
  // The number alone decides whether something is held; the name is only shown. Refusing here
  // means that a purchase never overwrites an item whose bonus is still counted.
  if (player.*shop.Number != 0) {
    DoorWriteLn(kit, Join({"`2\"", shop.Speech, "I'm sure you won't need that ", shop.Item,
                           player.*shop.Name, shop.Speech, " once you have one of these"}));
    DoorWriteLn(kit, shop.HeldRefusalEnd);
    BlankLine(kit);
    MorePrompt(kit);
    return;
  }
  DoorWriteLn(kit, shop.ListIntro);
  BlankLine(kit);
  for (const ShopRow& row : shop.Rows) DoorWriteLn(kit, ListLine(player, row));
  BlankLine(kit);
  DoorWrite(kit, "`2What do you wish to buy? [`50 = Nothing`2]:   `% ");
  const char key = ReadUpperKey(kit);
  // Accepts 'A' to 'O' for the fifteen rows. This check must come before the index is used on the
  // table.
  if (key < 'A' || key >= 'A' + kShopRows) return;

  const int index = key - 'A';
  const ShopRow& row = shop.Rows[index];
  const std::string_view offer = OfferName(player, row);
  ShopHead(kit, shop.Title);
  DoorWriteLn(kit, Join({"`2\"", shop.Speech, "Good choice! I'll sell you that ", shop.Item, offer,
                         shop.Speech, " for ", shop.Item, NumberToText(row.Price), "`2\""}));
  BlankLines(kit, 2);
  DoorWriteLn(kit, Join({"`2You have `$", NumberToText(player.Gold), "`2 gold."}));
  DoorWrite(kit, Join({"`2Buy the `5", offer, "`2? [`5N`2]:`% "}));
  if (!AskYesNo(kit)) return;
  // A caller with 2999 gold is refused a 3000 item, while one with exactly 3000 may buy it and
  // keeps 0.
  if (player.Gold < row.Price) {
    DoorWriteLn(kit,
                Join({"`2\"", shop.Speech, "I'm sorry. You don't have enough gold to buy this ",
                      shop.Item, offer, shop.Speech, ".`2\""}));
    BlankLine(kit);
    MorePrompt(kit);
    return;
  }
  BlankLine(kit);
  DoorWriteLn(kit, Join({"`2\"", shop.Speech, "Thank you! I know you'll be so happy with your new ",
                         shop.Item, offer, "`2\""}));
  BlankLine(kit);
  // A caller lost at this prompt has not bought.
  MorePrompt(kit);
  AddToField(player.Gold, -int64_t{row.Price});
  // Codes are removed before the cut, so the length limit counts only the characters that are kept
  // and cannot split a code.
  player.*shop.Name = StripColorCodes(offer).substr(0, kMaxItemNameLength);
  // The added one keeps 0 free to mean that nothing is held.
  player.*shop.Number = static_cast<int16_t>(index + 1);
  AddToField(player.*shop.Raised, row.Bonus);
}

void Sell(MarketVisit& visit, const ItemShop& shop) {
  Kit& kit = visit.DoorKit;
  Run& run = visit.Records;
  PlayerRecord& player = run.Player;
  BlankLine(kit);
  ShopHead(kit, shop.Title);
  const int16_t number = player.*shop.Number;
  if (number == 0) {
    DoorWriteLn(kit, Join({"`2\"", shop.Speech, "I'm sorry, ", run.Salutation,
                           ", but you don't have ", shop.MissingItem, " for me to buy.`2\""}));
    BlankLines(kit, 2);
    MorePrompt(kit);
    return;
  }
  // An item whose number has no row (set by something other than this shop) is taken for
  // nothing and takes nothing off, so that the caller can still free the slot.
  const bool has_row = number >= 1 && number <= kShopRows;
  // Whole-number halving of the table price: 4000000 pays 2000000, and an odd price would lose its
  // half coin.
  const int32_t sell_price = has_row ? shop.Rows[number - 1].Price / 2 : 0;
  const int16_t bonus = has_row ? shop.Rows[number - 1].Bonus : 0;
  // A reference into the record, not a copy, so every line that shows the name must come before
  // the name is replaced below.
  const std::string& held = player.*shop.Name;
  DoorWriteLn(kit, Join({"`2\"", shop.Speech, "I'll buy your ", shop.Item, held, shop.Speech,
                         " for ", shop.Item, NumberToText(sell_price), "`2\""}));
  BlankLines(kit, 2);
  DoorWrite(kit, Join({"`2Sell your `5", held, "`2? [`5N`2]:`% "}));
  if (!AskYesNo(kit)) return;
  BlankLine(kit);
  DoorWriteLn(kit, Join({"`2\"", shop.Speech, "Thank you! And here's your money.`2\""}));
  BlankLine(kit);
  // A caller lost at this prompt has not sold.
  MorePrompt(kit);
  AddToField(player.Gold, sell_price);
  player.*shop.Name = shop.NameAfterSale;
  player.*shop.Number = 0;
  // Takes off the full bonus with no floor at zero: a statistic of 100 less a bonus of 225 becomes
  // -125.
  AddToField(player.*shop.Raised, -int64_t{bonus});
}

}  // namespace

void RunItemShop(MarketVisit& visit, const ItemShop& shop) {
  Kit& kit = visit.DoorKit;
  Run& run = visit.Records;
  KitClearScreen(kit);
  // Chosen before SetSalutationFromSex can run, so the greeting follows the Salutation the caller
  // came in with, while the apology in Sell uses the updated one.
  WriteLines(kit, run.Salutation == "madam" ? shop.GreetingForMadam : shop.GreetingForSir);
  MorePrompt(kit);
  if (shop.SetsSalutation) SetSalutationFromSex(run);

  for (;;) {
    ShopHead(kit, shop.Title);
    DoorWriteLn(kit, shop.MenuIntro);
    BlankLines(kit, 2);
    for (std::string_view item : shop.MenuItems) {
      DoorWriteLn(kit, item);
      BlankLine(kit);
    }
    DoorWrite(kit, shop.MenuPrompt);
    switch (ReadUpperKey(kit)) {
      case 'B':
        Buy(visit, shop);
        break;
      case 'S':
        Sell(visit, shop);
        break;
      // Enter and any other key that is not B or S leave the shop, and this is the loop's only way
      // out.
      default:
        KitClearScreen(kit);
        WriteLines(kit, shop.Leaving);
        MorePrompt(kit);
        return;
    }
  }
}

}  // namespace quill
