// The United Ashen Wyrm Bank: the caller deposits and withdraws hit points, forest fights, user
// fights and gold. Gold moves between the player record's Gold and BankGold; the other three
// kinds between the player record and the bank record. When the caller leaves, both records are
// saved together, so that player.dat and bank.dat agree.
//
// Nothing is created or destroyed here: every transaction takes one amount out of one field and
// puts the same amount into another. A field never passes its range; what would not fit stays
// where it was.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/plain_text.h"
#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_journal.h"
#include "hostfiles/run.h"
#include "market/market_square.h"
#include "market/shop_helpers.h"
#include "market/shops.h"
#include "text/color_text.h"

namespace quill {
namespace {

// A record field the bank moves amounts in and out of: 16-bit counts or 32-bit gold.
using Field = std::variant<int16_t*, int32_t*>;

int64_t ValueOf(Field field) {
  return std::visit([](auto* value) -> int64_t { return *value; }, field);
}

int64_t RoomInField(Field field) {
  return std::visit([](auto* value) { return RoomIn(*value); }, field);
}

// Moves amount (>= 0, at most what `from` holds) from one field to the other, as much of it as
// `to` has room for. Returns what was moved.
int64_t MoveAmount(Field from, Field to, int64_t amount) {
  const int64_t moved = std::min(amount, RoomInField(to));
  std::visit([moved](auto* value) { AddToField(*value, -moved); }, from);
  std::visit([moved](auto* value) { AddToField(*value, moved); }, to);
  return moved;
}

// The most the bank holds of each counted kind.
constexpr int64_t kBankCeiling = 30000;

struct Kind {
  char Letter;            // the same key in both menus
  std::string_view Name;  // as the texts name it
  Field Held;             // in the caller's hand
  Field Banked;           // in the bank
  bool Capped;            // the bank holds at most kBankCeiling of it
  int64_t KeptByAll;      // what a deposit with the answer 1 ("all") leaves in hand
};

using Kinds = std::array<Kind, 4>;

// The kinds, in the caller's records of the run.
Kinds KindsOf(Run& run) {
  PlayerRecord& held = run.Player;
  BankRecord& banked = run.BankAccount;
  return {{
      {'H', "hit points", &held.HitPoints, &banked.BankHitPoints, true, 1},
      {'F', "forest fights", &held.ForestFights, &banked.BankForestFights, true, 0},
      {'U', "user fights", &held.PlayerFights, &banked.BankPlayerFights, true, 0},
      {'G', "gold pieces", &held.Gold, &held.BankGold, false, 0},
  }};
}

// The answer that means the whole amount, never a single unit.
constexpr int64_t kAll = 1;

void BankHead(Kit& kit) { ShopHead(kit, "`% United `4Ashen Wyrm `%Bank"); }

// The key as a plain line of its own.
void Echo(Kit& kit, char key) { KitWriteLine(kit, std::string(1, key)); }

// The kind menu under its question; nullptr for any key that names no kind.
const Kind* ChooseKind(Kit& kit, const Kinds& kinds, std::string_view question,
                       std::string_view nothing_item) {
  BankHead(kit);
  DoorWriteLn(kit, question);
  BlankLines(kit, 2);
  for (std::string_view item : {"`2      (`4H`2)it points", "`2      (`4F`2)orest fights",
                                "`2      (`4U`2)ser fights", "`2      (`4G`2)old pieces"}) {
    DoorWriteLn(kit, item);
    BlankLine(kit);
  }
  DoorWriteLn(kit, nothing_item);
  BlankLine(kit);
  DoorWrite(kit, "`2What do you wish to do? [`5D`2]:`% ");
  const char key = ReadUpperKey(kit);
  for (const Kind& kind : kinds) {
    if (kind.Letter == key) return &kind;
  }
  return nullptr;
}

// Shows what is held where the amount comes from and reads the amount, always in 32 bits. A
// negative amount counts as 0: it moves nothing.
int64_t AskAmount(Kit& kit, const Kind& kind, Field source, std::string_view where,
                  std::string_view verb) {
  BankHead(kit);
  DoorWriteLn(kit, "`2\"`3You have `9" + NumberToText(static_cast<int32_t>(ValueOf(source))) +
                       "`3 " + std::string(kind.Name) + std::string(where) + "?`2\"");
  BlankLine(kit);
  DoorWriteLn(kit, "`2\"`3How much will you " + std::string(verb) + "?`2\"");
  BlankLines(kit, 2);
  DoorWrite(kit, "`2Well, answer him!  [`51 = All`2]>  `%");
  return std::max<int64_t>(KitReadLongNumber(kit), 0);
}

// The clerk's last line of a transaction, then back to the main screen.
void ClerkSays(Kit& kit, const std::string& line) {
  BlankLine(kit);
  DoorWriteLn(kit, line);
  MorePrompt(kit);
}

void LackingLine(Kit& kit, const Kind& kind, std::string_view where) {
  ClerkSays(kit, "`2\"`3You don't have that many " + std::string(kind.Name) + std::string(where) +
                     ".`2\"");
}

void MovedLine(Kit& kit, std::string_view opening, const Kind& kind, int64_t moved) {
  ClerkSays(kit, std::string(opening) + NumberToText(static_cast<int32_t>(moved)) + " `3" +
                     std::string(kind.Name) + ".`2\"");
}

void Deposit(Kit& kit, const Kinds& kinds) {
  const Kind* kind = ChooseKind(kit, kinds, "`2\"`3And what would you like to deposit?`2\"",
                                "`2      (`4D`2)on't deposit anything");
  if (kind == nullptr) return;
  int64_t amount = AskAmount(kit, *kind, kind->Held, " left", "deposit");
  const int64_t held = ValueOf(kind->Held);
  if (amount > held) {
    LackingLine(kit, *kind, "");
    return;
  }
  if (amount == kAll) amount = held - kind->KeptByAll;
  if (kind->Capped && ValueOf(kind->Banked) + amount > kBankCeiling) {
    ClerkSays(kit, "`2\"`3You can only deposit up to 30,000 " + std::string(kind->Name) + ".`2\"");
    return;
  }
  MovedLine(kit, "`2\"`3Thank you for your deposit of `5", *kind,
            MoveAmount(kind->Held, kind->Banked, amount));
}

void Withdrawal(Kit& kit, const Kinds& kinds) {
  const Kind* kind = ChooseKind(kit, kinds, "`2\"`3And what would you like to withdrawl?`2\"",
                                "`2      (`4D`2)on't withdrawl anything");
  if (kind == nullptr) return;
  int64_t amount = AskAmount(kit, *kind, kind->Banked, " in the bank", "withdrawl");
  const int64_t banked = ValueOf(kind->Banked);
  if (amount > banked) {
    LackingLine(kit, *kind, " in the bank");
    return;
  }
  if (amount == kAll) amount = banked;
  MovedLine(kit, "`2\"`3Here you are, `5", *kind, MoveAmount(kind->Banked, kind->Held, amount));
}

void LeaveBank(MarketVisit& visit) {
  Kit& kit = visit.DoorKit;
  KitClearScreen(kit);
  BlankLine(kit);
  DoorWriteLn(kit, "`2You leave the bank. Saving bank data.");
  BlankLines(kit, 2);
  MorePrompt(kit);
  SaveRecords(visit.Records, ConsoleNoteWriter(kit.Screen));
}

}  // namespace

void Bank(MarketVisit& visit) {
  Kit& kit = visit.DoorKit;
  Run& run = visit.Records;
  const Kinds kinds = KindsOf(run);
  for (;;) {
    BankHead(kit);
    DoorWriteLn(kit,
                "`2 A polite clerk approaches.  `2\"`3Can I help you " + run.Salutation + "?`2\"");
    BlankLines(kit, 2);
    for (std::string_view item :
         {"`2      (`4D`2)eposit", "`2      (`4W`2)ithdrawl", "`2      (`4L`2)eave the bank"}) {
      DoorWriteLn(kit, item);
      BlankLine(kit);
    }
    DoorWrite(kit, "`2What do you wish to do? [`5L`2]:`% ");
    switch (const char key = ReadUpperKey(kit)) {
      case 'D':
        Echo(kit, key);
        Deposit(kit, kinds);
        break;
      case 'W':
        Echo(kit, key);
        Withdrawal(kit, kinds);
        break;
      default:
        LeaveBank(visit);
        return;
    }
  }
}

}  // namespace quill
