#include "doorkit/control_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "base/plain_text.h"
#include "doorkit/shown_text.h"
#include "doorkit/sysop_log.h"

namespace quill {
namespace {

constexpr std::string_view kKeywords =
    "LOCAL, STDIO, SOCKET, TELNET, DROPFILE, CHARSET, ANSI, TIMELIMIT, INACTIVITY, NAME, NODE, "
    "STATUSLINE, SYSOPKEYS";

std::optional<bool> OnOff(std::string_view value) {
  const std::string upper = UpperText(value);
  if (upper == "ON" || upper == "YES" || upper == "1") return true;
  if (upper == "OFF" || upper == "NO" || upper == "0") return false;
  return std::nullopt;
}

// The longest word compared with the keywords: two letters more than the longest keyword.
constexpr size_t kLongestResemblance = 12;

// How many single-letter edits (a letter added, dropped, changed, or two neighbours swapped)
// turn one word into the other; both at most kLongestResemblance letters.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::array<std::array<size_t, kLongestResemblance + 1>, kLongestResemblance + 1> d{};
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The keyword a word is a letter or two away from (one for the short ones, which lie close to
// each other and to ordinary words); empty where it is none's.
std::string_view ResembledKeyword(std::string_view word) {
  if (word.size() > kLongestResemblance) return {};
  for (size_t start = 0; start < kKeywords.size();) {
    const size_t comma = std::min(kKeywords.find(',', start), kKeywords.size());
    const std::string_view known = kKeywords.substr(start, comma - start);
    if (EditDistance(word, known) <= (known.size() > 5 ? 2u : 1u)) return known;
    start = comma + 2;  // past ", "
  }
  return {};
}

std::optional<int> Whole(std::string_view value) {
  int number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size() || number < 0) return std::nullopt;
  return number;
}

// Each kind of line taken into the settings: "" where the value is taken, otherwise what the
// keyword accepts, and the settings are left as they were.
std::string_view TakeMode(std::string_view keyword, std::string_view value, KitSettings& settings) {
  if (keyword == "SOCKET") {
    const std::optional<int> fd = Whole(value);
    if (!fd) return "needs the socket's descriptor number";
    settings.Mode = LineMode::kSocket;
    settings.SocketFd = *fd;
    return "";
  }
  if (!value.empty()) return "takes no value";
  settings.Mode = keyword == "LOCAL" ? LineMode::kLocal : LineMode::kStdio;
  return "";
}

std::string_view TakeCharset(std::string_view value, KitSettings& settings) {
  const std::string upper = UpperText(value);
  if (upper == "CP437") {
    settings.TextCharset = Charset::kCp437;
  } else if (upper == "UTF8" || upper == "UTF-8") {
    settings.TextCharset = Charset::kUtf8;
  } else {
    return "is CP437 or UTF8";
  }
  return "";
}

std::string_view TakeSwitch(std::string_view keyword, std::string_view value,
                            KitSettings& settings) {
  const std::optional<bool> on = OnOff(value);
  if (!on) return "is ON or OFF";
  if (keyword == "TELNET") settings.Telnet = *on;
  if (keyword == "ANSI") settings.Ansi = *on;
  if (keyword == "STATUSLINE") settings.StatusLine = *on;
  if (keyword == "SYSOPKEYS") settings.SysopKeys = *on;
  return "";
}

std::string_view TakeDuration(std::string_view keyword, std::string_view value,
                              KitSettings& settings) {
  const std::optional<int> number = Whole(value);
  const bool minutes = keyword == "TIMELIMIT";
  if (!number) {
    return minutes ? "needs whole minutes from 0" : "needs whole seconds from 0 (0: for ever)";
  }
  if (minutes) {
    settings.TimeLimitMinutes = *number;
  } else {
    settings.InactivitySeconds = *number;
  }
  return "";
}

std::string_view TakeText(std::string_view keyword, std::string_view value, KitSettings& settings) {
  if (keyword == "NAME") {
    settings.CallerName = ShownName(value, kMaxNameChars);
  } else if (keyword == "NODE") {
    settings.Node = ShownName(value, kMaxNodeChars);
  } else if (value.empty()) {
    return "needs the drop file's path";
  } else {
    settings.DropFile = std::string(value);
  }
  return "";
}

// A keyword's line taken as its kind of line takes it; nothing where the keyword is none of the
// kit's.
std::optional<std::string_view> TakeKeywordLine(std::string_view keyword, std::string_view value,
                                                KitSettings& settings) {
  if (keyword == "LOCAL" || keyword == "STDIO" || keyword == "SOCKET") {
    return TakeMode(keyword, value, settings);
  }
  if (keyword == "CHARSET") return TakeCharset(value, settings);
  if (keyword == "TELNET" || keyword == "ANSI" || keyword == "STATUSLINE" ||
      keyword == "SYSOPKEYS") {
    return TakeSwitch(keyword, value, settings);
  }
  if (keyword == "TIMELIMIT" || keyword == "INACTIVITY") {
    return TakeDuration(keyword, value, settings);
  }
  if (keyword == "DROPFILE" || keyword == "NAME" || keyword == "NODE") {
    return TakeText(keyword, value, settings);
  }
  return std::nullopt;
}

}  // namespace

void ApplyDropFile(const DropFileInfo& drop_file, KitSettings& settings) {
  constexpr int kTelnetCommType = 2;
  if (!settings.Mode && drop_file.CommType == kTelnetCommType && drop_file.CommHandle) {
    settings.Mode = LineMode::kSocket;
    settings.SocketFd = *drop_file.CommHandle;
  } else if (!settings.Mode) {
    // A BBS that runs a door on standard input and output writes comm type 0 there (Synchronet,
    // WWIV): the caller is on the BBS's line, never at this terminal with the sysop's keys.
    settings.Mode = LineMode::kStdio;
  }
  if (settings.CallerName.empty()) settings.CallerName = drop_file.Alias;
  if (settings.Node.empty()) settings.Node = drop_file.Node;
  if (!settings.Ansi) settings.Ansi = drop_file.Ansi;
  settings.DropFileSecondsLeft = drop_file.SecondsLeft;
}

std::optional<int64_t> SecondsLeft(const KitSettings& settings) {
  if (settings.TimeLimitMinutes) return int64_t{*settings.TimeLimitMinutes} * 60;
  return settings.DropFileSecondsLeft;
}

std::optional<KitSettings> ParseControlFile(std::string_view content, std::string* error,
                                            std::vector<std::string>* warnings, KitSettings* seen) {
  KitSettings settings;
  // The first line that cannot be taken is the error; the others are read on for the mode they
  // may name.
  std::string first_error;
  std::vector<std::string> unknown;  // with the line that holds each
  int line_number = 0;
  auto at_line = [&](std::string_view what) {
    return "line " + std::to_string(line_number) + ": " + std::string(what);
  };
  for (std::string_view line : SplitLines(content)) {
    ++line_number;
    line = Trim(line.substr(0, line.find(';')));  // a comment runs to the line's end
    if (line.empty()) continue;

    const size_t gap = line.find_first_of(" \t");
    const std::string keyword = UpperText(line.substr(0, gap));
    const std::string_view value = gap == std::string_view::npos ? "" : Trim(line.substr(gap));
    if (const std::optional<std::string_view> accepted =
            TakeKeywordLine(keyword, value, settings)) {
      if (!accepted->empty() && first_error.empty()) {
        first_error =
            at_line(keyword + " " + std::string(*accepted) +
                    (value.empty() ? ", and has no value" : ", not " + QuotedLine(value)));
      }
    } else if (const std::string_view known = ResembledKeyword(keyword); !known.empty()) {
      // Left out, a misspelt DROPFILE would silently lose the caller's name and time.
      if (first_error.empty()) {
        first_error = at_line(QuotedLine(keyword) + " is no keyword of the kit's; it looks like " +
                              std::string(known) + " misspelt");
      }
    } else {
      unknown.push_back(at_line(QuotedLine(keyword) + " is no keyword of the kit's (" +
                                std::string(kKeywords) + ")"));
    }
  }
  // A misspelt mode would run the caller's line in another: without a mode of its own, a file
  // with an unknown keyword does not start.
  if (first_error.empty() && !unknown.empty() && !settings.Mode) {
    first_error = unknown.front() + "; and the file names no mode (LOCAL, STDIO or SOCKET)";
  }
  if (!first_error.empty()) {
    if (error) *error = first_error;
    if (seen) *seen = settings;
    return std::nullopt;
  }
  if (warnings) warnings->insert(warnings->end(), unknown.begin(), unknown.end());
  return settings;
}

}  // namespace quill
