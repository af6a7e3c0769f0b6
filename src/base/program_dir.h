// The program's own directory, where its files lie beside the executable (bank.dat, the journal,
// names.txt): found the same way by the module and by the tools installed beside it.
#pragma once

#include <optional>
#include <string>

namespace quill {

// Why ExecutableDirectory found nothing.
inline constexpr const char* kNoProgramDirectory =
    "there is no /proc/self/exe, and the program was not started by a path";

// The path the kernel records the program was started by (AT_EXECFN); nullptr where it has none.
const char* KernelStartPath();

// The directory of the executable's real path, without a trailing '/' (the root is ""): from
// the kernel's link to it, or where there is none (no /proc) from the path the program was
// started by, the kernel's record of it first, then argv0. Nothing where none tells: never the
// current directory or the root by accident, where a bank.dat would be another's. Read once,
// at start.
std::optional<std::string> ExecutableDirectory(const char* argv0,
                                               const char* exe_link = "/proc/self/exe",
                                               const char* started_by = KernelStartPath());
// The directory of a path a program was started by: made absolute against the current directory
// (still the one it was started in) and its links resolved where that can be done. Nothing for a
// path without a '/', which names no place.
std::optional<std::string> DirectoryOfStartPath(const char* path);

}  // namespace quill
