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
  return "`2\"" + std::string(shop.keeper_color) + std::string(words);
}

void Arrive(Kit& kit, const CounterShop& shop) {
  KitClearScreen(kit);
  for (std::string_view line : shop.arrival) {
    DoorWriteLn(kit, line);
    BlankLine(kit);
  }
  MorePrompt(kit);
}

// False when the caller leaves.
bool MainScreen(Kit& kit, const CounterShop& shop) {
  ShopHead(kit, shop.title);
  DoorWriteLn(kit, shop.welcome);
  BlankLines(kit, 2);
  DoorWriteLn(kit, shop.buy_choice);
  BlankLine(kit);
  DoorWriteLn(kit, shop.leave_choice);
  BlankLine(kit);
  DoorWrite(kit, "`2What do you wish to do? [`5L`2]:`% ");
  if (ReadUpperKey(kit) != 'B') {
    KitClearScreen(kit);
    for (std::string_view line : shop.leaving) DoorWriteLn(kit, line);
    BlankLine(kit);
    MorePrompt(kit);
    return false;
  }
  KitWriteLine(kit, "B");
  return true;
}

// The item chosen, or nullptr for any other key.
const CounterItem* Menu(const Run& run, const CounterShop& shop) {
  Kit& kit = RunKit(run);
  ShopHead(kit, shop.title);
  DoorWriteLn(kit, KeeperSays(shop, "Ok, ") + run.Salutation + ". What would you like?`2\"");
  BlankLines(kit, 2);
  for (const CounterItem& item : shop.items) {
    DoorWriteLn(kit, std::string(item.menu_line) + NumberToText(PriceAtLevel(item, run.Player)));
  }
  BlankLine(kit);
  DoorWrite(kit, "`2What do you wish to buy? [`50 = Nothing`2]:   `% ");
  const size_t chosen = static_cast<size_t>(ReadUpperKey(kit) - 'A');
  return chosen < shop.items.size() ? &shop.items[chosen] : nullptr;
}

void Order(Run& run, const CounterShop& shop, const CounterItem& item) {
  Kit& kit = RunKit(run);
  ShopHead(kit, shop.title);
  if (item.Refused != nullptr && item.Refused(run)) {
    DoorWriteLn(kit, item.refusal_line);
    BlankLine(kit);
    MorePrompt(kit);
    return;
  }
  int32_t price = PriceAtLevel(item, run.Player);
  bool add_on_taken = false;
  if (item.add_on != nullptr) {
    DoorWriteLn(kit, item.add_on->question);
    BlankLine(kit);
    DoorWrite(kit, item.add_on->prompt);
    add_on_taken = AskYesNo(kit);
    if (add_on_taken) AddToField(price, item.add_on->price);
  }
  BlankLines(kit, shop.blank_lines_before_price);
  DoorWriteLn(kit, KeeperSays(shop, "That'll be $") + std::string(shop.price_color) +
                       NumberToText(price) + std::string(shop.keeper_color) + " please.`2\"");
  BlankLine(kit);
  DoorWriteLn(kit, "`2You have `$" + NumberToText(run.Player.Gold) + "`2 gold.");
  DoorWrite(kit, "`2Buy the " + std::string(item.name) + "? [`5N`2]:`% ");
  if (!AskYesNo(kit)) return;
  if (run.Player.Gold < price) {
    BlankLine(kit);
    DoorWriteLn(
        kit, KeeperSays(shop, "I'm sorry, ") + run.Salutation + ", but you can't afford that.`2\"");
    BlankLine(kit);
    MorePrompt(kit);
    return;
  }
  BlankLine(kit);
  DoorWriteLn(kit, shop.thanks);
  // A negative Level makes a negative price, which raises Gold: it stays within its field.
  AddToField(run.Player.Gold, -int64_t{price});
  BlankLine(kit);
  if (!shop.purchase_line.empty()) DoorWriteLn(kit, shop.purchase_line);
  item.Effect(run);
  if (!item.effect_line.empty()) DoorWriteLn(kit, item.effect_line);
  if (add_on_taken) {
    item.add_on->Effect(run);
    DoorWriteLn(kit, item.add_on->effect_line);
  }
  MorePrompt(kit);
}

}  // namespace

int32_t PriceAtLevel(const CounterItem& item, const PlayerRecord& player) {
  // At most 3000 x 32767 for the table's prices, well within 32 bits; held there all the same.
  return SaturatedSum(int32_t{0}, int64_t{item.price_per_level} * player.Level);
}

void VisitCounterShop(Run& run, const CounterShop& shop) {
  Kit& kit = RunKit(run);
  Arrive(kit, shop);
  while (MainScreen(kit, shop)) {
    if (const CounterItem* item = Menu(run, shop)) Order(run, shop, *item);
  }
}

}  // namespace quill
