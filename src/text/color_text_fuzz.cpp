// Feeds arbitrary texts to the door writers on a backend that records what reaches the line, and
// checks it against a reference walk: the text that shows is the text without its colour codes
// (StripColorCodes' too), and each colour is set where its code stands, in order, less those
// that would set the colour already in force.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/door_kit.h"
#include "testing/fuzz_support.h"
#include "text/color_text.h"

namespace {

using quill::testing::Require;

constexpr std::string_view kCodes = "1234567890!@#$%";  // colours 1 to 15

// What reached the line, each colour set as its code: no backtick shows, so none is ambiguous.
std::string g_line;

const quill::DoorBackend kRecorder = {
    .Open = [](const quill::KitSettings&) {},
    .ClearScreen = [] {},
    .Write = [](std::string_view text) { g_line.append(text); },
    .LineEnd = [] { g_line += "\r\n"; },
    .SetColor =
        [](int color) {
          Require(color >= 1 && color <= 15);
          g_line += '`';
          g_line += kCodes[static_cast<size_t>(color - 1)];
        },
    .ReadKey = [] { return 'Q'; },
    .ReadLine = [] { return std::string(); },
    .SetStatus = [](const quill::KitSettings&) {},
    .Flush = [] {},
    .End = [] {},
};

// The colour the kit holds in force from one input to the next.
int g_in_force = -1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const bool line_end = bytes[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);

  std::string shown, line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      shown += text[i];
      line += text[i];
      continue;
    }
    if (++i == text.size()) break;
    const size_t code = kCodes.find(text[i]);
    if (code == std::string_view::npos) continue;
    const int color = static_cast<int>(code) + 1;
    if (color != g_in_force) line += text.substr(i - 1, 2);
    g_in_force = color;
  }
  if (line_end) line += "\r\n";

  quill::KitUseBackend(&kRecorder);
  g_line.clear();
  line_end ? quill::DoorWriteLn(text) : quill::DoorWrite(text);
  Require(g_line == line);
  Require(quill::StripColorCodes(text) == shown);
  return 0;
}
