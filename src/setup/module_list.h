// The host game's list of add-on modules, 3rdparty.dat in its directory: a text file of lines
// ending CR LF. A module takes two consecutive lines, the command line that the host game runs
// and the title that it shows. A line belongs to this module when it holds the eight capital
// letters QUILLABY anywhere; every other line is the host game's and is kept byte for byte.
//
// The list is kept whole, whatever the number and the length of its lines, up to
// kModuleListBound bytes; a larger file is refused as a run-time error, as is a path that is no
// regular file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace quill {

struct CheckedFiles;

using ModuleList = std::vector<std::string>;

constexpr std::string_view kModuleMark = "QUILLABY";
constexpr size_t kModuleListBound = 1024 * 1024;  // thousands of modules
constexpr std::string_view kModuleTitle = "`%The `4Ashen Wyrm `%Quillabyrne";

// The lines of a list's content. A line runs up to its LF; a CR right before the LF, or right
// before the end of the content, belongs to the line end. A last line without a line end is a
// line. An empty content is one empty line. No other byte is changed or dropped.
ModuleList ParseModuleList(std::string_view content);
// The content of a list: every line followed by CR LF.
std::string FormatModuleList(const ModuleList& lines);

// The last line holding the mark, if any.
std::optional<size_t> FindEntry(const ModuleList& lines);
// The command line that the host game runs, with the node number in place of the '*':
// program_dir + "/QUILLABY * " + host_path.
std::string EntryCommandLine(std::string_view program_dir, std::string_view host_path);
// The list with the entry (the command line, then the title) at its end; nothing when the list
// holds an entry already.
std::optional<ModuleList> ListWithEntry(const ModuleList& lines, std::string_view command_line);
// The list without its last entry and the line after it (if there is one); nothing when the
// list holds no entry.
std::optional<ModuleList> ListWithoutEntry(const ModuleList& lines);

// The list file in a host game directory (ending in '/'): 3rdparty.dat, or the file whose name
// differs from it only in case.
std::string ModuleListPath(FileSystem& files, const std::string& host_path);
// Reads the list; a failure is the run-time error path.
ModuleList ReadModuleList(CheckedFiles& files, const std::string& path);
// Rewrites the list in place under its own name: the whole content is written and flushed to
// the disk before the file is closed. A failure is the run-time error path.
void WriteModuleList(CheckedFiles& files, const std::string& path, const ModuleList& lines);

}  // namespace quill
