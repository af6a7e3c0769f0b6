// The entrance and the market square, the hub of the module, and what the shops share.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// "madam" for a female character, "sir" for every other; set at the entrance.
extern std::string Salutation;
void SetSalutationFromSex();

// The first screen: the building and the question whether to go in. Never returns.
[[noreturn]] void Entrance();
// The square: opens a shop per key and is drawn again when the shop is left; any other key ends
// the program. Never returns.
[[noreturn]] void MarketSquare();

// The rule line under the market's and the shops' headings.
inline constexpr std::string_view kRuleLine =
    "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// One key from the caller, upper-cased (letters a to z only).
char ReadUpperKey();
// A yes/no answer: every key but Y counts as N; the letter is written back as a plain line.
bool AskYesNo();
// A blank line through the kit.
void BlankLine();
void BlankLines(int count);
// A shop's heading: clear screen, blank line, the title, the rule line, blank line.
void ShopHead(std::string_view title);

}  // namespace quill
