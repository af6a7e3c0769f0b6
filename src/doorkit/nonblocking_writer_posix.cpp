#include <fcntl.h>
#include <limits.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "doorkit/nonblocking_writer.h"

namespace quill {
namespace {

// The timer's signal: one whose default is to be ignored, so that catching it changes nothing
// else. Without SA_RESTART its arrival ends a write that waits, with what was written so far.
constexpr int kCutSignal = SIGURG;

void CutShort(int) {}

bool StartCutTimer(NonBlockingWriter& writer) {
  struct sigaction action {};
  action.sa_handler = CutShort;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigset_t cut;
  sigemptyset(&cut);
  sigaddset(&cut, kCutSignal);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kCutSignal;
  return ::sigaction(kCutSignal, &action, nullptr) == 0 &&
         ::sigprocmask(SIG_UNBLOCK, &cut, nullptr) == 0 &&
         ::timer_create(CLOCK_MONOTONIC, &event, &writer.Timer) == 0;
}

// A write on a terminal that may block. The timer repeats, so that a signal that came before the
// write began waiting is followed by another.
ssize_t CutWrite(const NonBlockingWriter& writer, std::string_view bytes) {
  constexpr long kCutNs = kCutWriteMs * 1000000L;
  const itimerspec cut{{0, kCutNs}, {0, kCutNs}}, off{};
  ::timer_settime(writer.Timer, 0, &cut, nullptr);
  const ssize_t n = ::write(writer.Fd, bytes.data(), bytes.size());
  const int error = errno;
  ::timer_settime(writer.Timer, 0, &off, nullptr);
  errno = error;
  return n;
}

// Room, or a reader that is gone: the write then fails at once and says so.
bool HasRoom(int fd) {
  pollfd room{fd, POLLOUT, 0};
  return ::poll(&room, 1, 0) > 0 && (room.revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

NonBlockingWriter OpenNonBlockingWriter(int fd, bool reopen) {
  NonBlockingWriter writer;
  writer.Fd = fd;
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return writer;
  if (S_ISSOCK(info.st_mode)) {
    writer.IsSocket = true;
    writer.QueueRequest = SIOCOUTQ;
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    writer.QueueRequest = S_ISFIFO(info.st_mode) ? FIONREAD : TIOCOUTQ;
    // O_NONBLOCK on the inherited descriptor would also change it for the BBS, and stay so if
    // the module were killed; a second opening has a flag of its own.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own =
        reopen ? ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (own >= 0) {
      writer.Fd = own;
      writer.OwnsFd = true;
    } else if (S_ISFIFO(info.st_mode) || !StartCutTimer(writer)) {
      // A terminal without a timer (none could be made) gets what a pipe gets: the least risk
      // left.
      writer.Chunked = true;
    } else {
      writer.Timed = true;
    }
  }
  // A regular file never keeps a writer waiting.
  return writer;
}

ssize_t WriteNow(const NonBlockingWriter& writer, std::string_view bytes) {
  if (bytes.empty()) return 0;
  if ((writer.Chunked || writer.Timed) && !HasRoom(writer.Fd)) return 0;
  ssize_t n;
  if (writer.IsSocket) {
    n = ::send(writer.Fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } else if (writer.Timed) {
    n = CutWrite(writer, bytes);
  } else {
    const size_t size = writer.Chunked ? std::min<size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    n = ::write(writer.Fd, bytes.data(), size);
  }
  if (n >= 0) return n;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

std::optional<size_t> UnsentBytes(const NonBlockingWriter& writer) {
  int queued = 0;
  if (writer.QueueRequest == 0 || ::ioctl(writer.Fd, writer.QueueRequest, &queued) != 0 ||
      queued < 0) {
    return std::nullopt;
  }
  return static_cast<size_t>(queued);
}

void CloseNonBlockingWriter(NonBlockingWriter& writer) {
  if (writer.OwnsFd) ::close(writer.Fd);
  if (writer.Timed) ::timer_delete(writer.Timer);
  writer = NonBlockingWriter{};
}

}  // namespace quill
