#include "doorkit/control_file.h"

#include <cctype>
#include <charconv>

#include "base/plain_text.h"

namespace quill {
namespace {

std::optional<bool> OnOff(std::string_view value) {
  const std::string upper = UpperText(value);
  if (upper == "ON" || upper == "YES" || upper == "1") return true;
  if (upper == "OFF" || upper == "NO" || upper == "0") return false;
  return std::nullopt;
}

std::optional<int> Whole(std::string_view value) {
  int number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size() || number < 0) return std::nullopt;
  return number;
}

}  // namespace

void ApplyDropFile(const DropFileInfo& drop_file, KitSettings& settings) {
  constexpr int kTelnetCommType = 2;
  if (!settings.mode && drop_file.comm_type == kTelnetCommType && drop_file.comm_handle) {
    settings.mode = LineMode::kSocket;
    settings.socket_fd = *drop_file.comm_handle;
  }
  if (settings.caller_name.empty()) settings.caller_name = drop_file.alias;
  if (settings.node.empty()) settings.node = drop_file.node;
  if (!settings.ansi) settings.ansi = drop_file.ansi;
  settings.drop_file_seconds_left = drop_file.seconds_left;
}

std::optional<int64_t> SecondsLeft(const KitSettings& settings) {
  if (settings.time_limit_minutes) return int64_t{*settings.time_limit_minutes} * 60;
  return settings.drop_file_seconds_left;
}

std::optional<KitSettings> ParseControlFile(std::string_view content, std::string* error) {
  KitSettings settings;
  int line_number = 0;
  for (const std::string_view whole_line : SplitLines(content)) {
    const std::string_view line = Trim(whole_line);
    ++line_number;
    if (line.empty() || line.front() == ';') continue;

    const size_t gap = line.find_first_of(" \t");
    const std::string keyword = UpperText(line.substr(0, gap));
    const std::string_view value = gap == std::string_view::npos ? "" : Trim(line.substr(gap));
    auto fail = [&](std::string_view why) -> std::optional<KitSettings> {
      if (error) *error = "line " + std::to_string(line_number) + ": " + std::string(why);
      return std::nullopt;
    };

    if (keyword == "LOCAL") {
      settings.mode = LineMode::kLocal;
    } else if (keyword == "STDIO") {
      settings.mode = LineMode::kStdio;
    } else if (keyword == "SOCKET") {
      const std::optional<int> fd = Whole(value);
      if (!fd) return fail("SOCKET needs a descriptor number");
      settings.mode = LineMode::kSocket;
      settings.socket_fd = *fd;
    } else if (keyword == "CHARSET") {
      const std::string upper = UpperText(value);
      if (upper == "CP437") {
        settings.charset = Charset::kCp437;
      } else if (upper == "UTF8" || upper == "UTF-8") {
        settings.charset = Charset::kUtf8;
      } else {
        return fail("CHARSET is CP437 or UTF8");
      }
    } else if (keyword == "TELNET" || keyword == "ANSI" || keyword == "STATUSLINE" ||
               keyword == "SYSOPKEYS") {
      const std::optional<bool> on = OnOff(value);
      if (!on) return fail(keyword + " is ON or OFF");
      if (keyword == "TELNET") settings.telnet = *on;
      if (keyword == "ANSI") settings.ansi = *on;
      if (keyword == "STATUSLINE") settings.status_line = *on;
      if (keyword == "SYSOPKEYS") settings.sysop_keys = *on;
    } else if (keyword == "TIMELIMIT" || keyword == "INACTIVITY") {
      const std::optional<int> number = Whole(value);
      if (!number) return fail(keyword + " needs a whole number");
      if (keyword == "TIMELIMIT") settings.time_limit_minutes = *number;
      if (keyword == "INACTIVITY") settings.inactivity_seconds = *number;
    } else if (keyword == "DROPFILE") {
      settings.drop_file = std::string(value);
    } else if (keyword == "NAME") {
      settings.caller_name = std::string(value);
    } else if (keyword == "NODE") {
      settings.node = std::string(value);
    }
  }
  return settings;
}

}  // namespace quill
