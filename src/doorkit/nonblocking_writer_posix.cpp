#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "doorkit/nonblocking_writer.h"

namespace quill {

NonBlockingWriter OpenNonBlockingWriter(int fd) {
  NonBlockingWriter writer;
  writer.fd = fd;
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return writer;
  if (S_ISSOCK(info.st_mode)) {
    writer.is_socket = true;
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    // O_NONBLOCK on the inherited descriptor would also change it for the BBS, and stay so if
    // the module were killed; a second opening has a flag of its own.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
      writer.fd = own;
      writer.owns_fd = true;
    } else {
      writer.chunked = true;
    }
  }
  // A regular file never keeps a writer waiting.
  return writer;
}

ssize_t WriteNow(const NonBlockingWriter& writer, std::string_view bytes) {
  if (bytes.empty()) return 0;
  const size_t size = writer.chunked ? std::min<size_t>(bytes.size(), PIPE_BUF) : bytes.size();
  const ssize_t n = writer.is_socket
                        ? ::send(writer.fd, bytes.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                        : ::write(writer.fd, bytes.data(), size);
  if (n >= 0) return n;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void CloseNonBlockingWriter(NonBlockingWriter& writer) {
  if (writer.owns_fd) ::close(writer.fd);
  writer = NonBlockingWriter{};
}

}  // namespace quill
