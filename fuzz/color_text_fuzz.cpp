// Feeds arbitrary texts to the door writers on the scripted door and checks what reaches the line
// against a reference walk: the text that shows is the text without its colour codes
// (StripColorCodes' too), and each colour is set where its code stands, in order, less those
// that would set the colour already in force.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testing/fuzz_support.h"
#include "testing/scripted_door.h"
#include "text/color_text.h"

namespace {

using quill::testing::Require;

constexpr std::string_view kCodes = "1234567890!@#$%";  // colours 1 to 15

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const bool line_end = bytes[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);

  // The line in the scripted door's notation: text as written, "`c" for a colour change, "\n"
  // for the line end.
  std::string shown, line;
  int in_force = -1;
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
    if (color != in_force) line += text.substr(i - 1, 2);
    in_force = color;
  }
  if (line_end) line += '\n';

  quill::testing::ScriptedKit kit;
  line_end ? quill::DoorWriteLn(kit.Kit(), text) : quill::DoorWrite(kit.Kit(), text);
  Require(kit.Transcript() == line);
  Require(quill::StripColorCodes(text) == shown);
  return 0;
}
