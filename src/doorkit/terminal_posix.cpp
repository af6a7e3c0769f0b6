#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "doorkit/terminal.h"

namespace quill {

SavedTerminal MakeTerminalRaw(int fd) {
  SavedTerminal saved;
  if (::tcgetattr(fd, &saved.modes) != 0) return saved;
  termios raw = saved.modes;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_oflag &= ~OPOST;  // the kit sends CR LF itself
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) == 0) saved.fd = fd;
  return saved;
}

void RestoreTerminal(SavedTerminal& saved) {
  if (saved.fd < 0) return;
  while (::tcsetattr(saved.fd, TCSANOW, &saved.modes) != 0 && errno == EINTR) {
  }
  saved.fd = -1;
}

std::optional<std::pair<int, int>> TerminalSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return std::make_pair(int{size.ws_row}, int{size.ws_col});
}

}  // namespace quill
