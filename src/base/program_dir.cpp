#include "base/program_dir.h"

#include <limits.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quill {
namespace {

// "/a/b/QUILLABY": "/a/b"; "/QUILLABY": "", the root without its '/'.
std::string DirectoryOf(std::string path) {
  path.resize(path.rfind('/'));
  return path;
}

}  // namespace

const char* KernelStartPath() { return reinterpret_cast<const char*>(::getauxval(AT_EXECFN)); }

std::optional<std::string> DirectoryOfStartPath(const char* path) {
  if (path == nullptr || std::strchr(path, '/') == nullptr) return std::nullopt;
  if (char* resolved = ::realpath(path, nullptr)) {
    const std::string real = resolved;
    std::free(resolved);
    return DirectoryOf(real);
  }
  // A directory on the way that may not be read: the path as it was given, made absolute.
  if (path[0] == '/') return DirectoryOf(path);
  char* current = ::getcwd(nullptr, 0);
  if (current == nullptr) return std::nullopt;
  const std::string absolute = std::string(current) + "/" + path;
  std::free(current);
  return DirectoryOf(absolute);
}

std::optional<std::string> ExecutableDirectory(const char* argv0, const char* exe_link,
                                               const char* started_by) {
  // The kernel's link names the executable by its full path, every link in it resolved.
  char path[PATH_MAX];
  const ssize_t n = ::readlink(exe_link, path, sizeof path);
  if (n > 0 && n < static_cast<ssize_t>(sizeof path) && path[0] == '/') {
    return DirectoryOf(std::string(path, static_cast<size_t>(n)));
  }
  // Without /proc: the path the program was started by, the kernel's own first.
  for (const char* started : {started_by, argv0}) {
    if (std::optional<std::string> directory = DirectoryOfStartPath(started)) return directory;
  }
  return std::nullopt;
}

}  // namespace quill
