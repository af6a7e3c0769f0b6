/*
 * Adds this module's two-line entry to the host game's list of modules and takes it out again.
 * ReadModuleList turns the file into lines, ListWithEntry or ListWithoutEntry makes a changed
 * copy, and WriteModuleList puts that copy back. The functions in between touch no file, and an
 * empty optional from them means that there is nothing to write. FindEntry decides for both
 * directions whether an entry exists.
 */
#include "setup/module_list.h"

#include "base/file_case.h"
#include "base/plain_text.h"
#include "hostfiles/checked_file.h"

namespace quill {

ModuleList ParseModuleList(std::string_view content) {
  ModuleList lines;
  for (std::string_view line : SplitLines(content)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
  }
  if (lines.empty()) lines.emplace_back();  // an empty list is one empty line
  return lines;
}

std::string FormatModuleList(const ModuleList& lines) {
  std::string content;
  for (const std::string& line : lines) content.append(line).append("\r\n");
  return content;
}

std::optional<size_t> FindEntry(const ModuleList& lines) {
  // Counts down from the end so that the last entry wins. The test comes before the decrement, so
  // the unsigned index never wraps and an empty list skips the loop.
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].find(kModuleMark) != std::string::npos) return i;
  }
  return std::nullopt;
}

std::string EntryCommandLine(std::string_view program_dir, std::string_view host_path) {
  return std::string(program_dir) + "/QUILLABY * " + std::string(host_path);
}

std::optional<ModuleList> ListWithEntry(const ModuleList& lines, std::string_view command_line) {
  if (FindEntry(lines)) return std::nullopt;
  ModuleList registered = lines;
  registered.emplace_back(command_line);
  registered.emplace_back(kModuleTitle);
  return registered;
}

std::optional<ModuleList> ListWithoutEntry(const ModuleList& lines) {
  const std::optional<size_t> entry = FindEntry(lines);
  if (!entry) return std::nullopt;
  ModuleList removed = lines;
  const auto first = removed.begin() + static_cast<std::ptrdiff_t>(*entry);
  // An entry at index 4 of 5 lines has no title line after it, so one line goes; at index 3 two
  // go.
  removed.erase(first, first + (*entry + 1 < removed.size() ? 2 : 1));
  return removed;
}

std::string ModuleListPath(FileSystem& files, const std::string& host_path) {
  return ResolveFileCase(files, host_path + "3rdparty.dat");
}

ModuleList ReadModuleList(CheckedFiles& files, const std::string& path) {
  return ParseModuleList(ReadTextFile(files, path, kModuleListBound));
}

void WriteModuleList(CheckedFiles& files, const std::string& path, const ModuleList& lines) {
  // Written over the old content and only then cut to length: a write that fails half way
  // (a full disk) leaves the old lines after it instead of an emptied list.
  const std::string content = FormatModuleList(lines);
  CheckedFile file = CheckedFile::OpenReadWrite(files, path);
  file.WriteAt(0, {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
  // Matters when the list got shorter: with 100 old bytes and 60 new ones, the last 40 would
  // otherwise stay as stray lines.
  file.Truncate(content.size());
  file.Sync();
  file.Close();
}

}  // namespace quill
