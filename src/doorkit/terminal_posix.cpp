#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "doorkit/terminal.h"

namespace quill {
namespace {

// The modes set with the one call they take: glibc's tcsetattr reads them back before and
// after its ioctl, three calls at the start and three at the end. TCSETS reads the leading
// fields of the C library's termios (the four flag words, the line discipline, the first
// control characters), which the kernel's own lays out alike.
static_assert(offsetof(termios, c_cc) == 17 && NCCS >= 19);
int SetModes(int fd, const termios& modes) { return ::ioctl(fd, TCSETS, &modes); }

}  // namespace

SavedTerminal MakeTerminalRaw(int fd) {
  SavedTerminal saved;
  if (::tcgetattr(fd, &saved.Modes) != 0) return saved;
  termios raw = saved.Modes;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_oflag &= ~OPOST;  // the kit sends CR LF itself
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (SetModes(fd, raw) == 0) saved.Fd = fd;
  return saved;
}

void RestoreTerminal(SavedTerminal& saved) {
  if (saved.Fd < 0) return;
  while (SetModes(saved.Fd, saved.Modes) != 0 && errno == EINTR) {
  }
  saved.Fd = -1;
}

std::optional<std::pair<int, int>> TerminalSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return std::make_pair(int{size.ws_row}, int{size.ws_col});
}

}  // namespace quill
