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

// Both ways out: the credit, the version text, a short pause and the planned end.
[[noreturn]] void ClosingLines(std::string_view version_text) {
  DoorWriteLn(kAuthorCredit);
  DoorWriteLn(version_text);
  KitPause(200);
  EndProgram(0);
}

}  // namespace

void SetSalutationFromSex(Run& run) {
  run.Salutation = run.Player.Sex == kFemale ? "madam" : "sir";
}

void Entrance(Run& run) {
  KitClearScreen();
  DoorWriteLn("`2After following a path into the woods, you come to a large building.");
  DoorWriteLn("There is a sign hanging above the door which proclaims:");
  BlankLine();
  DoorWriteLn("`%                         `%The `4Ashen Wyrm `%Quillabyrne");
  DoorWriteLn("                                `!Open 24 hours");
  BlankLines(3);
  DoorWrite("`2Shall you enter? [`5N`2]:`% ");
  if (!AskYesNo()) {
    BlankLine();
    DoorWriteLn("`2You turn, and run back to the realm.");
    MorePrompt();
    BlankLines(3);
    ClosingLines("`%This is version 1.11");
  }
  KitClearScreen();
  DoorWriteLn("`2As you enter the building, you see the people of the realm buying and selling.");
  DoorWriteLn("`2their material possessions.");
  BlankLine();
  DoorWriteLn("`7Maybe if I look around a while, I'll find something good, you think");
  DoorWriteLn("to yourself.");
  BlankLine();
  MorePrompt();
  SetSalutationFromSex(run);
  MarketSquare(run);
}

void MarketSquare(Run& run) {
  for (;;) {
    KitClearScreen();
    BlankLine();
    DoorWriteLn("`%The `4Ashen Wyrm`% Quillabyrne");
    DoorWriteLn(kRuleLine);
    BlankLine();
    DoorWriteLn("`2There are busy people everywhere. You see many stores.");
    DoorWriteLn("`2Which will you go to?");
    BlankLine();
    for (std::string_view item : {
             "`2      (`4R`2)`@ahkar`2's Pet Shop",
             "`2      (`4A`2)`!pril`2's Clothes Shop",
             "`2      (`4C`2)`6arl`2's Rare Items",
             "`2      (`4E`2)at at `$Miles \xEF\xEF"
             "cDonald`2's Restaurant",
             "`2      (`4U`2)nited `4Ashen Wyrm`2 Bank",
             "`2      (`4G`2)o back to the Realm",
         }) {
      DoorWriteLn(item);
      BlankLine();
    }
    DoorWrite("`2What do you wish to do? [`5G`2]:`% ");
    switch (ReadUpperKey()) {
      case 'R':
        PetShop(run);
        break;
      case 'A':
        ClothesShop(run);
        break;
      case 'C':
        RareItemsShop(run);
        break;
      case 'E':
        Restaurant(run);
        break;
      case 'U':
        Bank(run);
        break;
      default:
        KitClearScreen();
        BlankLine();
        DoorWriteLn("`2You leave the quillabyrne, and return to the realm.");
        BlankLine();
        MorePrompt();
        BlankLines(3);
        ClosingLines("`%This is version 1.1");
    }
  }
}

}  // namespace quill
