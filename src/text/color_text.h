// Colour-coded text: a backtick and one code character select the foreground colour of what
// follows. The door writers send to the caller (and the local mirror) through the kit; the local
// writers go to the local console alone.
//
//   code:   1 2 3 4 5 6 7 8 9 0  !  @  #  $  %
//   colour: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
//
// There is no code for black or for the background. A colour stays in force until the next
// code, across lines and calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct Console;
struct Kit;

// The colour a code character selects, if it is one.
std::optional<int> ColorOfCode(char code);

void DoorWriteLn(Kit& kit, std::string_view text);
void DoorWrite(Kit& kit, std::string_view text);
void LocalWriteLn(Console& console, std::string_view text);
void LocalWrite(Console& console, std::string_view text);

// The text without its colour codes: each backtick goes with the character after it.
std::string StripColorCodes(std::string_view text);

}  // namespace quill
