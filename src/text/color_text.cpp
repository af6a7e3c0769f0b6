#include "text/color_text.h"

#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"

namespace quill {
namespace {

// Walks a colour-coded text: the runs before each backtick go to write (also an empty one),
// each code's colour to set_color; a pair whose second character is no code is dropped. Returns
// the run after the last pair, for the caller to write with or without a line end.
template <typename Write, typename SetColor>
std::string_view WalkColorCodes(std::string_view text, Write write, SetColor set_color) {
  for (size_t tick; (tick = text.find('`')) != std::string_view::npos;) {
    write(text.substr(0, tick));
    if (tick + 1 < text.size()) {
      if (const std::optional<int> color = ColorOfCode(text[tick + 1])) set_color(*color);
    }
    text.remove_prefix(std::min(tick + 2, text.size()));
  }
  return text;
}

// Sends the runs and colours of a door text up to its last run, which it returns.
std::string_view DoorWriteRuns(Kit& kit, std::string_view text) {
  return WalkColorCodes(
      text, [&](std::string_view run) { KitWrite(kit, run); },
      [&](int color) { KitSetColor(kit, color); });
}

// Sends the runs and colours of a console text up to its last run, which it returns.
std::string_view LocalWriteRuns(Console& console, std::string_view text) {
  return WalkColorCodes(
      text, [&](std::string_view run) { ConsoleWrite(console, run); },
      [&](int color) { ConsoleSetColor(console, color); });
}

}  // namespace

std::optional<int> ColorOfCode(char code) {
  if (code >= '1' && code <= '9') return code - '0';
  constexpr std::string_view kBrightCodes = "0!@#$%";  // the colours 10 to 15
  if (const size_t bright = kBrightCodes.find(code); bright != std::string_view::npos) {
    return static_cast<int>(10 + bright);
  }
  return std::nullopt;
}

void DoorWrite(Kit& kit, std::string_view text) { KitWrite(kit, DoorWriteRuns(kit, text)); }

void DoorWriteLn(Kit& kit, std::string_view text) { KitWriteLine(kit, DoorWriteRuns(kit, text)); }

// The console's texts always follow a backtick with a code; any other pair is dropped as the
// door writers drop it.
void LocalWrite(Console& console, std::string_view text) {
  ConsoleWrite(console, LocalWriteRuns(console, text));
}

void LocalWriteLn(Console& console, std::string_view text) {
  ConsoleWriteLine(console, LocalWriteRuns(console, text));
}

std::string StripColorCodes(std::string_view text) {
  std::string plain;
  auto append = [&](std::string_view run) { plain.append(run); };
  append(WalkColorCodes(text, append, [](int) {}));
  return plain;
}

}  // namespace quill
