// Feeds arbitrary content to the drop file parser under each name it knows (and one it does not)
// and checks what must hold for any content: what it takes is within its range (no negative time
// or handle, a COM port only ever telling a local caller, the names and the node single trimmed
// lines); a refusal names the file and a line; LF and CR LF line ends read alike; and lines after
// the last one read change nothing.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/drop_file.h"
#include "testing/fuzz_support.h"

namespace {

using quill::testing::Require;

// The first byte picks the name.
constexpr std::string_view kNames[] = {
    "DOOR32.SYS",   "/bbs/node1/door32.sys", "DOOR.SYS",     "door.sys",
    "DORINFO1.DEF", "dorinfoa.def",          "DORINFO7.DEF", "CHAIN.TXT"};
// No format reads a line after this one.
constexpr int kLastLineRead = 36;

std::string Describe(const std::optional<quill::DropFileInfo>& info, const std::string& error) {
  if (!info) return "refused: " + error;
  auto opt = [](const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string("-");
  };
  return info->Alias + "|" + info->RealName + "|" + opt(info->SecondsLeft) + "|" +
         (info->Ansi ? std::to_string(*info->Ansi) : "-") + "|" + info->Node + "|" +
         opt(info->CommType) + "|" + opt(info->CommHandle);
}

bool OneTrimmedLine(std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return false;
  return text.empty() || (!std::isspace(static_cast<unsigned char>(text.front())) &&
                          !std::isspace(static_cast<unsigned char>(text.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const std::string_view name = kNames[bytes[0] % std::size(kNames)];
  const std::string_view content(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const bool door32 = name.ends_with("32.SYS") || name.ends_with("32.sys");
  const bool dorinfo = name.find("ORINFO") != std::string_view::npos ||
                       name.find("orinfo") != std::string_view::npos;

  std::string error;
  const std::optional<quill::DropFileInfo> info = quill::ParseDropFile(name, content, &error);
  if (name == "CHAIN.TXT") Require(!info && error.find("not a drop file") != std::string::npos);
  if (info) {
    Require(info->SecondsLeft.value_or(0) >= 0 && info->CommHandle.value_or(0) >= 0);
    Require(info->CommType.value_or(0) >= 0);
    if (!door32) Require(info->CommType.value_or(0) == 0 && !info->CommHandle);
    Require(OneTrimmedLine(info->Alias) && OneTrimmedLine(info->RealName) &&
            OneTrimmedLine(info->Node));
    if (dorinfo) Require(info->Node.empty() || info->Node == std::string(1, name[7]));
  } else if (name != "CHAIN.TXT") {
    Require(error.starts_with(std::string(name) + " line "));
  }

  const std::string described = Describe(info, error);
  std::string crlf_error;
  const std::string crlf = quill::testing::WithCrLf(content);
  Require(Describe(quill::ParseDropFile(name, crlf, &crlf_error), crlf_error) == described);

  if (std::count(content.begin(), content.end(), '\n') >= kLastLineRead) {
    std::string more_error;
    const std::string more = std::string(content) + "\nextra line\n";
    Require(Describe(quill::ParseDropFile(name, more, &more_error), more_error) == described);
  }
  return 0;
}
