// What the market square and the shops share: the keys they read, the yes/no answer, blank
// lines, the MORE prompt and the heading of every shop screen.
#pragma once

#include <string_view>

#include "doorkit/door_kit.h"

namespace quill {

// The rule line under the market's and the shops' headings.
inline constexpr std::string_view kRuleLine =
    "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// One key from the caller, upper-cased (letters a to z only).
char ReadUpperKey(Kit& kit);
// A yes/no answer: every key but Y counts as N; the letter is written back as a plain line.
bool AskYesNo(Kit& kit);
// A blank line through the kit.
void BlankLine(Kit& kit);
void BlankLines(Kit& kit, int count);
// "<MORE>" in colour, then one key from the caller, which is discarded.
void MorePrompt(Kit& kit);
// A shop's heading: clear screen, blank line, the title, the rule line, blank line.
void ShopHead(Kit& kit, std::string_view title);

}  // namespace quill
