#include "base/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quill {
namespace {

struct Descriptor {
  FileSystem& Files;
  int Fd;
  ~Descriptor() {
    if (Fd >= 0) Files.Close(Fd);
  }
};

}  // namespace

int ReadBoundedFile(FileSystem& files, const std::string& path, size_t bound,
                    std::string* content) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer; a regular file ignores it.
  const Descriptor file{files, files.Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0)};
  if (file.Fd < 0) return errno;
  struct stat info;
  if (files.Stat(file.Fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return kNotRegularFile;
  if (static_cast<uint64_t>(info.st_size) > bound) return kFileTooLarge;

  // Room for one byte more than the size shows a file that grew since.
  std::string text(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      if (done > bound) return kFileTooLarge;
      text.resize(std::min(bound + 1, 2 * done));
    }
    const ssize_t n = files.Read(file.Fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // A read that stops short just where the file's size said it ends is at its end: a regular
    // file's reads come short only there. (Files of /proc show no size and come in pieces.)
    if (done == static_cast<size_t>(info.st_size) && info.st_size > 0) break;
  }
  text.resize(done);
  *content = std::move(text);
  return 0;
}

std::string FileReadFailureText(int error, size_t bound) {
  if (error == kNotRegularFile) return "not a regular file";
  if (error == kFileTooLarge) return "larger than " + std::to_string(bound) + " bytes";
  return std::strerror(error);
}

}  // namespace quill
