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
  std::string_view FileName;
  std::vector<std::string_view> Lines;
  std::string Error;

  bool Fail(int number, std::string_view why) {
    if (Error.empty()) {
      Error = std::string(FileName) + " line " + std::to_string(number) + ": " + std::string(why);
    }
    return false;
  }

  std::string_view Text(int number) {
    if (number <= static_cast<int>(Lines.size())) return Lines[number - 1];
    Fail(number, "missing; the file ends after line " + std::to_string(Lines.size()));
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
  for (const std::string_view line : SplitLines(content)) lines.Lines.push_back(Trim(line));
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
  info.CommType = file.Number(1, "the comm type");
  // Writers leave the handle blank or -1 where there is none to hand over.
  if (!file.Text(2).empty()) {
    const std::optional<int> handle = file.Number(2, "the comm handle", INT_MIN);
    if (handle && *handle >= 0) info.CommHandle = handle;
  }
  // WWIV writes its time left in seconds, and its name first on line 4.
  const std::string_view writer = file.Text(4);
  const bool seconds = writer.size() >= 4 && SameText(writer.substr(0, 4), "WWIV");
  info.RealName = file.Text(6);
  info.Alias = file.Text(7);
  if (info.Alias.empty()) info.Alias = info.RealName;
  if (const std::optional<int> left =
          file.Number(9, seconds ? "the seconds left" : "the minutes left")) {
    info.SecondsLeft = seconds ? *left : Seconds(*left);
  }
  if (const std::optional<int> emulation = file.Number(10, "the emulation")) {
    info.Ansi = *emulation != 0;
  }
  info.Node = file.Text(11);
  if (!file.Error.empty()) return std::nullopt;
  return info;
}

std::optional<DropFileInfo> DoorSys(Lines& file) {
  DropFileInfo info;
  info.CommType = LocalComPort(file.Text(1));
  info.Node = file.Text(4);
  info.RealName = file.Text(10);
  // The seconds where they are a number, else the minutes.
  if (const std::string_view seconds = file.Text(18);
      !seconds.empty() && seconds.find_first_not_of("0123456789") == std::string_view::npos) {
    info.SecondsLeft = file.Number(18, "the seconds left");
  } else if (const std::optional<int> minutes = file.Number(19, "the minutes left")) {
    info.SecondsLeft = Seconds(*minutes);
  }
  const std::string_view graphics = file.Text(20);
  if (SameText(graphics, "GR") || SameText(graphics, "RIP")) info.Ansi = true;
  if (SameText(graphics, "NG") || SameText(graphics, "7E")) info.Ansi = false;
  info.Alias = file.Lines.size() >= 36 ? file.Lines[35] : std::string_view();
  if (info.Alias.empty()) info.Alias = info.RealName;
  if (!file.Error.empty()) return std::nullopt;
  return info;
}

std::optional<DropFileInfo> DorinfoDef(Lines& file, char node) {
  DropFileInfo info;
  info.CommType = LocalComPort(file.Text(4));
  // First and last name. Many leave the last one blank; some (ENiGMA) write the user name as
  // both.
  const std::string_view first = file.Text(7), last = file.Text(8);
  info.Alias = std::string(first);
  if (!last.empty() && last != first) {
    if (!first.empty()) info.Alias += ' ';
    info.Alias += last;
  }
  if (const std::optional<int> graphics = file.Number(10, "the graphics mode")) {
    info.Ansi = *graphics != 0;
  }
  if (const std::optional<int> minutes = file.Number(12, "the minutes left")) {
    info.SecondsLeft = Seconds(*minutes);
  }
  if (std::isdigit(static_cast<unsigned char>(node))) info.Node = std::string(1, node);
  if (!file.Error.empty()) return std::nullopt;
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
    file.Error = std::string(file_name) +
                 ": not a drop file the kit knows (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF)";
  }
  if (!info) {
    if (error) *error = file.Error;
    return info;
  }
  // Names and the node go to the sysop's screen and log: only what shows as text.
  for (std::string* text : {&info->Alias, &info->RealName}) {
    *text = ShownName(*text, kMaxDropNameChars);
  }
  info->Node = ShownName(info->Node, kMaxDropNodeChars);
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
