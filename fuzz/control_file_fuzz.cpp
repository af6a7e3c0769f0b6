// Feeds arbitrary content to the node control file's parser and checks what must hold for any
// content: the settings are within their ranges and their texts are single trimmed lines; a
// refusal names a line the file has; LF and CR LF line ends read alike; and a comment line put
// in front changes nothing but the number of the line a refusal names.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/control_file.h"
#include "testing/fuzz_support.h"

namespace {

using quill::testing::Require;

// The settings as one text, to compare two parses.
std::string Describe(const std::optional<quill::KitSettings>& s) {
  if (!s) return "refused";
  auto opt = [](const auto& value) {
    return value ? std::to_string(static_cast<long long>(*value)) : std::string("-");
  };
  return opt(s->Mode) + "|" + std::to_string(s->SocketFd) + "|" + opt(s->Telnet) + "|" +
         opt(s->TextCharset) + "|" + opt(s->Ansi) + "|" + std::to_string(s->StatusLine) + "|" +
         opt(s->TimeLimitMinutes) + "|" + std::to_string(s->InactivitySeconds) + "|" + s->DropFile +
         "|" + s->CallerName + "|" + s->Node + "|" + opt(s->SysopKeys);
}

bool OneTrimmedLine(std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return false;
  return text.empty() || (!std::isspace(static_cast<unsigned char>(text.front())) &&
                          !std::isspace(static_cast<unsigned char>(text.back())));
}

// The line number a refusal names: "line N: why".
long RefusedLine(const std::string& error) {
  Require(error.starts_with("line "));
  const size_t colon = error.find(": ");
  Require(colon != std::string::npos && colon > 5);
  return std::stol(error.substr(5, colon - 5));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(bytes), size);
  std::string error;
  const std::optional<quill::KitSettings> settings = quill::ParseControlFile(content, &error);
  const size_t lines = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) +
                       (!content.empty() && content.back() != '\n');

  if (settings) {
    Require(error.empty());
    Require(settings->SocketFd >= -1);
    if (settings->Mode == quill::LineMode::kSocket) Require(settings->SocketFd >= 0);
    Require(settings->TimeLimitMinutes.value_or(0) >= 0 && settings->InactivitySeconds >= 0);
    Require(OneTrimmedLine(settings->DropFile) && OneTrimmedLine(settings->CallerName) &&
            OneTrimmedLine(settings->Node));
  } else {
    const long line = RefusedLine(error);
    Require(line >= 1 && static_cast<size_t>(line) <= lines);
  }

  std::string crlf_error;
  const std::string crlf = quill::testing::WithCrLf(content);
  Require(Describe(quill::ParseControlFile(crlf, &crlf_error)) == Describe(settings));
  Require(crlf_error == error);

  std::string commented_error;
  const std::string commented = "; a comment\r\n" + std::string(content);
  Require(Describe(quill::ParseControlFile(commented, &commented_error)) == Describe(settings));
  if (!settings) Require(RefusedLine(commented_error) == RefusedLine(error) + 1);
  return 0;
}
