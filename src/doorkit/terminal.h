// The terminals the line reads keys from: raw, unechoed input while the kit runs, the sysop's
// settings back at every end.
#pragma once

#include <termios.h>

#include <optional>
#include <utility>

namespace quill {

struct SavedTerminal {
  int Fd = -1;  // -1: nothing to restore
  termios Modes{};
};

// Switches a terminal to raw input (one byte at a time, no echo, no signal keys, no flow control,
// CR as it is, output as it is sent) and returns what to restore; not a terminal: nothing changes,
// fd stays -1.
SavedTerminal MakeTerminalRaw(int fd);
// Puts the saved settings back, once.
void RestoreTerminal(SavedTerminal& saved);
// Rows and columns of a terminal; nothing when it is none or does not say.
std::optional<std::pair<int, int>> TerminalSize(int fd);

}  // namespace quill
