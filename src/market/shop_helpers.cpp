/*
 * Small input and output steps over the Kit; ReadUpperKey is the base of AskYesNo, while
 * MorePrompt reads its key raw since it throws it away.
 */
#include "market/shop_helpers.h"

#include "doorkit/door_kit.h"
#include "text/color_text.h"

namespace quill {

char ReadUpperKey(Kit& kit) {
  const char key = KitReadKey(kit);
  // '{' and bytes above 127 fall outside a to z and come back unchanged.
  return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
}

bool AskYesNo(Kit& kit) {
  const bool yes = ReadUpperKey(kit) == 'Y';
  KitWriteLine(kit, yes ? "Y" : "N");
  return yes;
}

void BlankLine(Kit& kit) { KitWriteLine(kit, ""); }

void BlankLines(Kit& kit, int count) {
  for (int i = 0; i < count; ++i) BlankLine(kit);
}

void MorePrompt(Kit& kit) {
  DoorWrite(kit, "`0<`2MORE`0>");
  KitReadKey(kit);
}

void ShopHead(Kit& kit, std::string_view title) {
  KitClearScreen(kit);
  BlankLine(kit);
  DoorWriteLn(kit, title);
  DoorWriteLn(kit, kRuleLine);
  BlankLine(kit);
}

}  // namespace quill
