#include "base/file_case.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace quill {

std::string ResolveFileCase(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return path;
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return path;
  std::string found = path;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = (slash == std::string::npos ? "" : directory) + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace quill
