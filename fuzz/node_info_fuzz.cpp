// Feeds arbitrary content to the node information file's reader and checks what must hold for
// any content: it reads, or it is the run-time error 106 (a malformed number line) and nothing
// else; the player index is the low 16 bits of the first number as a reference conversion reads
// it, and a first number that conversion refuses is that error; the display name is one line of
// at most 255 characters; and LF line ends read as the CR LF the host game writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/program_end.h"
#include "hostfiles/node_info.h"
#include "hostfiles/run.h"
#include "hostfiles/text_lines.h"
#include "testing/fuzz_support.h"
#include "testing/system_env.h"

namespace {

using quill::testing::Require;

struct NodeInfo {
  int ExitCode = 0;  // 0: read
  uint16_t PlayerIndex = 0;
  std::string DisplayName;

  bool operator==(const NodeInfo&) const = default;
};

NodeInfo Read(std::string_view content) {
  quill::testing::SystemEnv system;
  quill::Run run(system.RunEnv);
  try {
    quill::ParseNodeInfo(content, run);
  } catch (const quill::ProgramEnd& end) {
    Require(end.Fault.has_value());
    return {end.ExitCode, 0, ""};
  }
  return {0, run.PlayerIndex, run.DisplayName};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(bytes), size);
  const NodeInfo info = Read(content);
  Require(info.ExitCode == 0 || info.ExitCode == 106);

  // The first number: after the blanks, line ends and other controls, up to a blank or line end.
  size_t start = 0;
  while (start < content.size() && static_cast<unsigned char>(content[start]) <= ' ') ++start;
  const size_t end = std::min(content.find_first_of(" \t\r\n", start), content.size());
  const std::optional<int32_t> first =
      start == end ? 0 : quill::testing::ReferenceNumber(content.substr(start, end - start));
  if (!first) Require(info.ExitCode == 106);
  if (info.ExitCode == 0) Require(info.PlayerIndex == static_cast<uint16_t>(*first));

  Require(info.DisplayName.size() <= quill::kMaxTextLength);
  Require(info.DisplayName.find_first_of("\r\n") == std::string::npos);
  Require(Read(quill::testing::WithCrLf(content)) == info);
  return 0;
}
