/*
 * Leads the caller from the front door through the menu of shops to the end of the visit. Entrance
 * asks whether to go in; a refusal ends the visit there, while a yes sets the salutation and calls
 * MarketSquare, which loops over the shops until a key opens none of them. Both work on one
 * MarketVisit, passed on by reference to each shop, so a change that one shop makes to the records
 * is there for the next. Both ways out finish through ClosingLines.
 */
#include "market/market_square.h"

#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "hostfiles/player_record.h"
#include "market/shop_helpers.h"
#include "market/shops.h"
#include "text/color_text.h"

namespace quill {
namespace {

constexpr std::string_view kAuthorCredit =
    "`%The Quillabyrne was written by the Quillabyrne developers.";

// Both ways out: the credit, the version text and a short pause before the run ends.
void ClosingLines(Kit& kit, std::string_view version_text) {
  DoorWriteLn(kit, kAuthorCredit);
  DoorWriteLn(kit, version_text);
  KitPause(kit, 200);
}

}  // namespace

void SetSalutationFromSex(Run& run) {
  run.Salutation = run.Player.Sex == kFemale ? "madam" : "sir";
}

EndCause Entrance(MarketVisit& visit) {
  Kit& kit = visit.DoorKit;
  KitClearScreen(kit);
  DoorWriteLn(kit, "`2After following a path into the woods, you come to a large building.");
  DoorWriteLn(kit, "There is a sign hanging above the door which proclaims:");
  BlankLine(kit);
  DoorWriteLn(kit, "`%                         `%The `4Ashen Wyrm `%Quillabyrne");
  DoorWriteLn(kit, "                                `!Open 24 hours");
  BlankLines(kit, 3);
  DoorWrite(kit, "`2Shall you enter? [`5N`2]:`% ");
  // The N in the prompt is the default: Enter, a space or a stray key refuses just as N does.
  if (!AskYesNo(kit)) {
    BlankLine(kit);
    DoorWriteLn(kit, "`2You turn, and run back to the realm.");
    MorePrompt(kit);
    BlankLines(kit, 3);
    ClosingLines(kit, "`%This is version 1.11");
    return EndCause::kLeftAtEntrance;
  }
  KitClearScreen(kit);
  DoorWriteLn(kit,
              "`2As you enter the building, you see the people of the realm buying and selling.");
  DoorWriteLn(kit, "`2their material possessions.");
  BlankLine(kit);
  DoorWriteLn(kit, "`7Maybe if I look around a while, I'll find something good, you think");
  DoorWriteLn(kit, "to yourself.");
  BlankLine(kit);
  MorePrompt(kit);
  // Has to come before the square, so that the salutation is set by the time a shop can be opened.
  SetSalutationFromSex(visit.Records);
  MarketSquare(visit);
  // MarketSquare returns normally from its default case alone, with the closing lines already
  // shown, so nothing more is written here.
  return EndCause::kLeftAtSquare;
}

void MarketSquare(MarketVisit& visit) {
  Kit& kit = visit.DoorKit;
  for (;;) {
    KitClearScreen(kit);
    BlankLine(kit);
    DoorWriteLn(kit, "`%The `4Ashen Wyrm`% Quillabyrne");
    DoorWriteLn(kit, kRuleLine);
    BlankLine(kit);
    DoorWriteLn(kit, "`2There are busy people everywhere. You see many stores.");
    DoorWriteLn(kit, "`2Which will you go to?");
    BlankLine(kit);
    // The restaurant's name is split into two literals because a hex escape takes in every hex
    // digit that follows: joined up, the c and the D would become part of the second \xEF.
    for (std::string_view item : {
             "`2      (`4R`2)`@ahkar`2's Pet Shop",
             "`2      (`4A`2)`!pril`2's Clothes Shop",
             "`2      (`4C`2)`6arl`2's Rare Items",
             "`2      (`4E`2)at at `$Miles \xEF\xEF"
             "cDonald`2's Restaurant",
             "`2      (`4U`2)nited `4Ashen Wyrm`2 Bank",
             "`2      (`4G`2)o back to the Realm",
         }) {
      DoorWriteLn(kit, item);
      BlankLine(kit);
    }
    DoorWrite(kit, "`2What do you wish to do? [`5G`2]:`% ");
    // The key arrives in upper case, so r and R both open the pet shop. The break after a shop
    // leaves the switch, not the loop, and the menu is drawn again.
    switch (ReadUpperKey(kit)) {
      case 'R':
        PetShop(visit);
        break;
      case 'A':
        ClothesShop(visit);
        break;
      case 'C':
        RareItemsShop(visit);
        break;
      case 'E':
        Restaurant(visit);
        break;
      case 'U':
        Bank(visit);
        break;
      // G has no case of its own. It lands here with Enter and every other unlisted key, in
      // keeping with the [G] default of the prompt.
      default:
        KitClearScreen(kit);
        BlankLine(kit);
        DoorWriteLn(kit, "`2You leave the quillabyrne, and return to the realm.");
        BlankLine(kit);
        MorePrompt(kit);
        BlankLines(kit, 3);
        // This text differs from the one at the entrance (1.11), and the tests tell the two ways
        // out apart by it.
        ClosingLines(kit, "`%This is version 1.1");
        return;
    }
  }
}

}  // namespace quill
