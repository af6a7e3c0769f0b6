#include "market/shop_helpers.h"

#include "doorkit/door_kit.h"
#include "text/color_text.h"

namespace quill {

char ReadUpperKey() {
  const char key = KitReadKey();
  return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
}

bool AskYesNo() {
  const bool yes = ReadUpperKey() == 'Y';
  KitWriteLine(yes ? "Y" : "N");
  return yes;
}

void BlankLine() { KitWriteLine(""); }

void BlankLines(int count) {
  for (int i = 0; i < count; ++i) BlankLine();
}

void MorePrompt() {
  DoorWrite("`0<`2MORE`0>");
  KitReadKey();
}

void ShopHead(std::string_view title) {
  KitClearScreen();
  BlankLine();
  DoorWriteLn(title);
  DoorWriteLn(kRuleLine);
  BlankLine();
}

}  // namespace quill
