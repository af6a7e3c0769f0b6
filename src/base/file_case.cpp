/*
 * Finds a file whose name may differ in letter case from the path asked for: the exact path is
 * tried first, and the directory is searched only after that fails. Only the last component is
 * matched without regard to case.
 */
#include "base/file_case.h"

#include <strings.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "base/bounded_file.h"

namespace quill {

std::string ResolveFileCase(FileSystem& files, const std::string& path) {
  struct stat info;
  if (files.Stat(path, &info) == 0) return path;
  const size_t slash = path.rfind('/');
  // The slash stays on, so "/door.sys" lists "/" rather than an empty path, and the entry found
  // can be appended directly.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> names;
  if (files.ListDirectory(directory, &names) != 0) return path;
  for (const std::string& entry : names) {
    if (::strcasecmp(entry.c_str(), name.c_str()) == 0) {
      return (slash == std::string::npos ? "" : directory) + entry;
    }
  }
  return path;
}

bool TryAnyCase(FileSystem& files, std::string* path,
                const std::function<bool(const std::string& path)>& attempt) {
  if (attempt(*path)) return true;
  std::string found = ResolveFileCase(files, *path);
  // An unchanged path means the file exists as spelled or has no match, so a second attempt is
  // pointless.
  if (found == *path) return false;
  *path = std::move(found);
  return attempt(*path);
}

int ReadBoundedFileAnyCase(FileSystem& files, std::string* path, size_t bound,
                           std::string* content) {
  int failure = 0;
  TryAnyCase(files, path, [&](const std::string& name) {
    failure = ReadBoundedFile(files, name, bound, content);
    return failure == 0;
  });
  // Holds the last attempt's result; *path keeps the found spelling even if that attempt failed.
  return failure;
}

}  // namespace quill
