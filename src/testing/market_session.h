// A long session through the whole market, one step a key: the entrance, every shop's arrival,
// main screen and list, the bank's menus, and the way out. A step's screen is complete when the
// text it shows (escape sequences left out) ends with `Shows`. The benchmarks time it and the
// tests hold its bytes against the fewest that show the same screens.
#pragma once

#include <string_view>

namespace quill::testing {

struct SessionStep {
  std::string_view Screen;  // what the step shows
  std::string_view Key;     // typed to get there; none for the first screen, shown at start
  std::string_view Shows;   // the screen's text ends with this once it is all there
};

inline constexpr SessionStep kMarketSession[] = {
    {"entrance", "", "Shall you enter? [N]: "},
    {"going in", "y", "<MORE>"},
    {"square", " ", "What do you wish to do? [G]: "},
    {"pet shop arrival", "r", "<MORE>"},
    {"pet shop", " ", "What do you wish to do? [K]: "},
    {"pet shop list", "b", "What do you wish to buy? [0 = Nothing]:    "},
    {"pet shop", "0", "What do you wish to do? [K]: "},
    {"pet shop leaving", "k", "<MORE>"},
    {"square", " ", "What do you wish to do? [G]: "},
    {"clothes shop arrival", "a", "<MORE>"},
    {"clothes shop", " ", "What do you wish to do? [L]: "},
    {"clothes shop list", "b", "What do you wish to buy? [0 = Nothing]:    "},
    {"clothes shop", "0", "What do you wish to do? [L]: "},
    {"clothes shop leaving", "l", "<MORE>"},
    {"square", " ", "What do you wish to do? [G]: "},
    {"rare items arrival", "c", "<MORE>"},
    {"rare items", " ", "What do you wish to do? [L]: "},
    {"rare items list", "b", "What do you wish to buy? [0 = Nothing]:    "},
    {"rare items", "0", "What do you wish to do? [L]: "},
    {"rare items leaving", "l", "<MORE>"},
    {"square", " ", "What do you wish to do? [G]: "},
    {"restaurant arrival", "e", "<MORE>"},
    {"restaurant", " ", "What do you wish to do? [L]: "},
    {"restaurant list", "b", "What do you wish to buy? [0 = Nothing]:    "},
    {"restaurant", "0", "What do you wish to do? [L]: "},
    {"restaurant leaving", "l", "<MORE>"},
    {"square", " ", "What do you wish to do? [G]: "},
    {"bank", "u", "What do you wish to do? [L]: "},
    {"bank deposit menu", "d", "What do you wish to do? [D]: "},
    {"bank", "d", "What do you wish to do? [L]: "},
    {"bank withdrawal menu", "w", "What do you wish to do? [D]: "},
    {"bank", "d", "What do you wish to do? [L]: "},
    {"bank leaving", "l", "<MORE>"},
    {"square", " ", "What do you wish to do? [G]: "},
    {"market leaving", "g", "<MORE>"},
    {"closing lines", " ", "This is version 1.1\r\n"},
};

}  // namespace quill::testing
