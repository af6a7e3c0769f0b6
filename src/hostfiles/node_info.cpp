#include "hostfiles/node_info.h"

#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/run.h"
#include "hostfiles/text_lines.h"

namespace quill {
namespace {

enum LineKind : char { kNumber = 'n', kText = 't' };
// Lines 1 to 14.
constexpr char kLineKinds[] = "nnttntttnnnttt";

}  // namespace

void ParseNodeInfo(std::string_view content, Run& run, std::string_view name) {
  TextLines lines(run.Environment, content, name);
  for (int line = 1; line <= 14; ++line) {
    if (kLineKinds[line - 1] == kNumber) {
      const int32_t number = lines.ReadNumberLine();
      // The cast keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
      if (line == 1) run.PlayerIndex = static_cast<uint16_t>(number);
    } else {
      std::string text = lines.ReadTextLine();
      if (line == 6) run.DisplayName = std::move(text);
    }
  }
}

void ReadNodeInfo(Run& run) {
  std::string path = NodeInfoName(run);
  const std::string content = ReadTextFileAnyCase(run.Files, &path, kNodeInfoBound);
  ParseNodeInfo(content, run, path);
}

}  // namespace quill
