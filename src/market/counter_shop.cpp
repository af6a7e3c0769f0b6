/*
 * Runs a table-driven shop visit in which prices grow with the caller's Level. After one arrival
 * screen, the visit loops from the main screen to the item menu to an order, and ends only when
 * the main screen reports that the caller leaves. The menu hands the order a pointer into the
 * shop's item table, or null to go back. The order changes the player record only after the caller
 * has agreed and the gold has been checked, and it lowers Gold before it runs the item's effects.
 */
#include "market/counter_shop.h"

#include <string>

#include "base/plain_text.h"
#include "doorkit/door_kit.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/player_record.h"
#include "market/market_square.h"
#include "market/shop_helpers.h"
#include "text/color_text.h"

namespace quill {
namespace {

// The keeper's quoted words, in the shop's colour: `2"<colour><words>
std::string KeeperSays(const CounterShop& shop, std::string_view words) {
  return "`2\"" + std::string(shop.KeeperColor) + std::string(words);
}

// Stands outside the visit's loop, so a caller coming back from an order sees the main screen and
// not this text again.
void Arrive(Kit& kit, const CounterShop& shop) {
  KitClearScreen(kit);
  for (std::string_view line : shop.Arrival) {
    DoorWriteLn(kit, line);
    BlankLine(kit);
  }
  MorePrompt(kit);
}

// False when the caller leaves.
bool MainScreen(Kit& kit, const CounterShop& shop) {
  ShopHead(kit, shop.Title);
  DoorWriteLn(kit, shop.Welcome);
  BlankLines(kit, 2);
  DoorWriteLn(kit, shop.BuyChoice);
  BlankLine(kit);
  DoorWriteLn(kit, shop.LeaveChoice);
  BlankLine(kit);
  DoorWrite(kit, "`2What do you wish to do? [`5L`2]:`% ");
  if (ReadUpperKey(kit) != 'B') {
    KitClearScreen(kit);
    for (std::string_view line : shop.Leaving) DoorWriteLn(kit, line);
    BlankLine(kit);
    MorePrompt(kit);
    return false;
  }
  // Reading the key does not show it, so the B is written here, and its line ends before the menu
  // clears the screen.
  KitWriteLine(kit, "B");
  return true;
}

// The item chosen, or nullptr for any other key.
const CounterItem* Menu(MarketVisit& visit, const CounterShop& shop) {
  Kit& kit = visit.DoorKit;
  Run& run = visit.Records;
  ShopHead(kit, shop.Title);
  DoorWriteLn(kit, KeeperSays(shop, "Ok, ") + run.Salutation + ". What would you like?`2\"");
  BlankLines(kit, 2);
  for (const CounterItem& item : shop.Items) {
    DoorWriteLn(kit, std::string(item.MenuLine) + NumberToText(PriceAtLevel(item, run.Player)));
  }
  BlankLine(kit);
  DoorWrite(kit, "`2What do you wish to buy? [`50 = Nothing`2]:   `% ");
  // One unsigned comparison covers both ends of the range. With five items, 'E' gives 4 and is
  // accepted, 'F' gives 5 and is not, and '0' lies below 'A', so its negative difference wraps to
  // a huge value and fails too.
  const size_t chosen = static_cast<size_t>(ReadUpperKey(kit) - 'A');
  return chosen < shop.Items.size() ? &shop.Items[chosen] : nullptr;
}

// Every return before the charge leaves the record as it was, including a No after the add-on was
// accepted.
void Order(MarketVisit& visit, const CounterShop& shop, const CounterItem& item) {
  Kit& kit = visit.DoorKit;
  Run& run = visit.Records;
  ShopHead(kit, shop.Title);
  if (item.Refused != nullptr && item.Refused(run)) {
    DoorWriteLn(kit, item.RefusalLine);
    BlankLine(kit);
    MorePrompt(kit);
    return;
  }
  // This one local value is shown, compared with Gold and charged, so the add-on's price must be
  // added before any of those steps.
  int32_t price = PriceAtLevel(item, run.Player);
  bool add_on_taken = false;
  if (item.AddOn != nullptr) {
    DoorWriteLn(kit, item.AddOn->Question);
    BlankLine(kit);
    DoorWrite(kit, item.AddOn->Prompt);
    add_on_taken = AskYesNo(kit);
    if (add_on_taken) AddToField(price, item.AddOn->Price);
  }
  BlankLines(kit, shop.BlankLinesBeforePrice);
  DoorWriteLn(kit, KeeperSays(shop, "That'll be $") + std::string(shop.PriceColor) +
                       NumberToText(price) + std::string(shop.KeeperColor) + " please.`2\"");
  BlankLine(kit);
  DoorWriteLn(kit, "`2You have `$" + NumberToText(run.Player.Gold) + "`2 gold.");
  DoorWrite(kit, "`2Buy the " + std::string(item.Name) + "? [`5N`2]:`% ");
  if (!AskYesNo(kit)) return;
  // Gold equal to the price is enough and leaves the caller with 0.
  if (run.Player.Gold < price) {
    BlankLine(kit);
    DoorWriteLn(
        kit, KeeperSays(shop, "I'm sorry, ") + run.Salutation + ", but you can't afford that.`2\"");
    BlankLine(kit);
    MorePrompt(kit);
    return;
  }
  BlankLine(kit);
  DoorWriteLn(kit, shop.Thanks);
  // A negative Level makes a negative price, which raises Gold: it stays within its field.
  AddToField(run.Player.Gold, -int64_t{price});
  BlankLine(kit);
  if (!shop.PurchaseLine.empty()) DoorWriteLn(kit, shop.PurchaseLine);
  // The effect runs after the charge, so it sees the lowered Gold. Lines it writes itself come
  // before EffectLine.
  item.Effect(visit);
  if (!item.EffectLine.empty()) DoorWriteLn(kit, item.EffectLine);
  if (add_on_taken) {
    item.AddOn->Effect(visit);
    DoorWriteLn(kit, item.AddOn->EffectLine);
  }
  // The charge and the effects are already in the record when this prompt waits.
  MorePrompt(kit);
}

}  // namespace

// The menu and the order both price through this function, which keeps them in step. At 3000 per
// Level, a caller of Level 12 pays 36000. The factor is widened to 64 bits before the
// multiplication, so the product cannot overflow.
int32_t PriceAtLevel(const CounterItem& item, const PlayerRecord& player) {
  // At most 3000 x 32767 for the table's prices, well within 32 bits; held there all the same.
  return SaturatedSum(int32_t{0}, int64_t{item.PricePerLevel} * player.Level);
}

void VisitCounterShop(MarketVisit& visit, const CounterShop& shop) {
  Kit& kit = visit.DoorKit;
  Arrive(kit, shop);
  // A null item skips the order, and a finished or declined order also ends up back at the main
  // screen.
  while (MainScreen(kit, shop)) {
    if (const CounterItem* item = Menu(visit, shop)) Order(visit, shop, *item);
  }
}

}  // namespace quill
