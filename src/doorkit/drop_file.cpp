#include "doorkit/drop_file.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <vector>

#include "base/bounded_file.h"
#include "base/file_case.h"
#include "base/plain_text.h"
#include "doorkit/shown_text.h"
#include "doorkit/sysop_log.h"

namespace quill {
namespace {

// Sysops give themselves endless minutes; the seconds saturate.
int Seconds(int minutes) { return std::min(minutes, INT_MAX / 60) * 60; }

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The file's lines, read in line order; the first failure is kept and everything read after it
// is of no account.
struct Lines {
  std::string_view file_name;
  std::vector<std::string_view> lines;
  std::string error;

  bool Fail(int number, std::string_view why) {
    if (error.empty()) {
      error = std::string(file_name) + " line " + std::to_string(number) + ": " + std::string(why);
    }
    return false;
  }

  std::string_view Text(int number) {
    if (number <= static_cast<int>(lines.size())) return lines[number - 1];
    Fail(number, "missing; the file ends after line " + std::to_string(lines.size()));
    return {};
  }

  // A whole number of at least `least`; `what` names it in the error.
  std::optional<int> Number(int number, std::string_view what, int least = 0) {
    const std::string_view text = Text(number);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && value >= least) {
      return value;
    }
    Fail(number, std::string(what) + " should be a whole number" + (least == 0 ? " from 0" : "") +
                     ", not " + QuotedLine(text));
    return std::nullopt;
  }
};

Lines TrimmedLines(std::string_view file_name, std::string_view content) {
  Lines lines{file_name, {}, {}};
  for (const std::string_view line : SplitLines(content)) lines.lines.push_back(Trim(line));
  return lines;
}

// "COM0", "COM0:" or "0": the caller sits at the BBS's own console.
std::optional<int> LocalComPort(std::string_view port) {
  if (port.size() >= 3 && SameText(port.substr(0, 3), "COM")) port.remove_prefix(3);
  if (!port.empty() && port.back() == ':') port.remove_suffix(1);
  if (port == "0") return 0;
  return std::nullopt;
}

std::optional<DropFileInfo> Door32Sys(Lines& file) {
  DropFileInfo info;
  info.comm_type = file.Number(1, "the comm type");
  // Writers leave the handle blank or -1 where there is none to hand over.
  if (!file.Text(2).empty()) {
    const std::optional<int> handle = file.Number(2, "the comm handle", INT_MIN);
    if (handle && *handle >= 0) info.comm_handle = handle;
  }
  // WWIV writes its time left in seconds, and its name first on line 4.
  const std::string_view writer = file.Text(4);
  const bool seconds = writer.size() >= 4 && SameText(writer.substr(0, 4), "WWIV");
  info.real_name = file.Text(6);
  info.alias = file.Text(7);
  if (info.alias.empty()) info.alias = info.real_name;
  if (const std::optional<int> left =
          file.Number(9, seconds ? "the seconds left" : "the minutes left")) {
    info.seconds_left = seconds ? *left : Seconds(*left);
  }
  if (const std::optional<int> emulation = file.Number(10, "the emulation")) {
    info.ansi = *emulation != 0;
  }
  info.node = file.Text(11);
  if (!file.error.empty()) return std::nullopt;
  return info;
}

std::optional<DropFileInfo> DoorSys(Lines& file) {
  DropFileInfo info;
  info.comm_type = LocalComPort(file.Text(1));
  info.node = file.Text(4);
  info.real_name = file.Text(10);
  // The seconds where they are a number, else the minutes.
  if (const std::string_view seconds = file.Text(18);
      !seconds.empty() && seconds.find_first_not_of("0123456789") == std::string_view::npos) {
    info.seconds_left = file.Number(18, "the seconds left");
  } else if (const std::optional<int> minutes = file.Number(19, "the minutes left")) {
    info.seconds_left = Seconds(*minutes);
  }
  const std::string_view graphics = file.Text(20);
  if (SameText(graphics, "GR") || SameText(graphics, "RIP")) info.ansi = true;
  if (SameText(graphics, "NG") || SameText(graphics, "7E")) info.ansi = false;
  info.alias = file.lines.size() >= 36 ? file.lines[35] : std::string_view();
  if (info.alias.empty()) info.alias = info.real_name;
  if (!file.error.empty()) return std::nullopt;
  return info;
}

std::optional<DropFileInfo> DorinfoDef(Lines& file, char node) {
  DropFileInfo info;
  info.comm_type = LocalComPort(file.Text(4));
  // First and last name. Many leave the last one blank; some (ENiGMA) write the user name as
  // both.
  const std::string_view first = file.Text(7), last = file.Text(8);
  info.alias = std::string(first);
  if (!last.empty() && last != first) {
    if (!first.empty()) info.alias += ' ';
    info.alias += last;
  }
  if (const std::optional<int> graphics = file.Number(10, "the graphics mode")) {
    info.ansi = *graphics != 0;
  }
  if (const std::optional<int> minutes = file.Number(12, "the minutes left")) {
    info.seconds_left = Seconds(*minutes);
  }
  if (std::isdigit(static_cast<unsigned char>(node))) info.node = std::string(1, node);
  if (!file.error.empty()) return std::nullopt;
  return info;
}

}  // namespace

std::optional<DropFileInfo> ParseDropFile(std::string_view file_name, std::string_view content,
                                          std::string* error) {
  std::string_view name = file_name;
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  Lines file = TrimmedLines(file_name, content);
  std::optional<DropFileInfo> info;
  if (SameText(name, "DOOR32.SYS")) {
    info = Door32Sys(file);
  } else if (SameText(name, "DOOR.SYS")) {
    info = DoorSys(file);
  } else if (name.size() == 12 && SameText(name.substr(0, 7), "DORINFO") &&
             std::isalnum(static_cast<unsigned char>(name[7])) &&
             SameText(name.substr(8), ".DEF")) {
    info = DorinfoDef(file, name[7]);
  } else {
    file.error = std::string(file_name) +
                 ": not a drop file the kit knows (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF)";
  }
  if (!info) {
    if (error) *error = file.error;
    return info;
  }
  // Names and the node go to the sysop's screen and log: only what shows as text.
  for (std::string* text : {&info->alias, &info->real_name}) {
    *text = ShownName(*text, kMaxDropNameChars);
  }
  info->node = ShownName(info->node, kMaxDropNodeChars);
  return info;
}

std::optional<DropFileInfo> ReadDropFile(FileSystem& files, const std::string& path,
                                         std::string* error) {
  const std::string found = ResolveFileCase(files, path);
  std::string content;
  if (const int failure = ReadBoundedFile(files, found, kDropFileBound, &content)) {
    if (error) *error = found + ": " + FileReadFailureText(failure, kDropFileBound);
    return std::nullopt;
  }
  return ParseDropFile(found, content, error);
}

}  // namespace quill
