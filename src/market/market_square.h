// The entrance and the market square, the hub of the module.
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

}  // namespace quill
