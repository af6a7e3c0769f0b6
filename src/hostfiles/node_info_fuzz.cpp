// Feeds arbitrary content to the node information file's reader and checks what must hold for
// any content: it reads, or it is the run-time error 106 (a malformed number line) and nothing
// else; the display name is one line of at most 255 characters; and LF line ends read as the
// CR LF the host game writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/program_end.h"
#include "hostfiles/node_info.h"
#include "hostfiles/text_lines.h"
#include "testing/fuzz_require.h"

namespace {

using quill::testing::Require;

struct NodeInfo {
  int exit_code = 0;  // 0: read
  uint16_t player_index = 0;
  std::string display_name;

  bool operator==(const NodeInfo&) const = default;
};

NodeInfo Read(std::string_view content) {
  quill::PlayerIndex = 0;
  quill::DisplayName.clear();
  try {
    quill::ParseNodeInfo(content);
  } catch (const quill::ProgramEnd& end) {
    Require(quill::ErrorAddr.has_value());
    quill::ErrorAddr.reset();
    return {end.exit_code, 0, ""};
  }
  return {0, quill::PlayerIndex, quill::DisplayName};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(bytes), size);
  const NodeInfo info = Read(content);
  Require(info.exit_code == 0 || info.exit_code == 106);
  Require(info.display_name.size() <= quill::kMaxTextLength);
  Require(info.display_name.find_first_of("\r\n") == std::string::npos);
  Require(Read(quill::testing::WithCrLf(content)) == info);
  return 0;
}
