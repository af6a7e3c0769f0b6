// The local console on a POSIX terminal.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/signal_wait.h"
#include "doorkit/local_console.h"

namespace quill {
namespace {

// The locale in force names its character set; with none set at all (a container, a service
// manager's environment) the terminal is taken for what nearly every terminal is today, UTF-8.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return std::strstr(value, "UTF-8") || std::strstr(value, "utf8") ||
             std::strstr(value, "UTF8") || std::strstr(value, "utf-8");
  }
  return true;
}

// One byte from the keyboard, 0 at its end. A signal that ends the run ends the wait.
ssize_t ReadKeyboardByte(SignalSource& signals, char* c) {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWakeFd(signals), POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    ActOnSignals(signals, fds[1].revents & POLLIN);
    if (ready < 0 || fds[0].revents) break;
  }
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, c, 1);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

Charset LocalCharset() { return LocaleIsUtf8() ? Charset::kUtf8 : Charset::kCp437; }

Console::Console(Env& env) : Environment(env) {
  Own.Fd = STDOUT_FILENO;
  Own.TextCharset = LocalCharset();
}

TerminalStream& ConsoleStream(Console& console) {
  return console.Stream ? *console.Stream : console.Own;
}

void ConsoleUse(Console& console, TerminalStream* stream, ConsoleViewer viewer) {
  console.Stream = stream;
  console.Viewer = viewer;
}

void SetConsoleViewer(Console& console, ConsoleViewer viewer) { console.Viewer = viewer; }

ConsoleViewer CurrentConsoleViewer(Console& console) { return console.Viewer; }

void ConsoleWrite(Console& console, std::string_view text) {
  StreamText(ConsoleStream(console), text);
}

void ConsoleWriteLine(Console& console, std::string_view text) {
  StreamText(ConsoleStream(console), text);
  StreamLineEnd(ConsoleStream(console));
}

void ConsoleSetColor(Console& console, int color) { StreamColor(ConsoleStream(console), color); }

void ConsoleClearScreen(Console& console) { StreamClearScreen(ConsoleStream(console)); }

void ConsoleNote(Console& console, std::string_view line) {
  ConsoleWriteLine(console, line);
  ConsoleFlush(console);
}

std::function<void(std::string_view line)> ConsoleNoteWriter(Console& console) {
  return [&console](std::string_view line) { ConsoleNote(console, line); };
}

void ConsoleFlush(Console& console) { StreamFlush(ConsoleStream(console)); }

std::string ConsoleReadLine(Console& console, size_t max_length) {
  ConsoleFlush(console);
  std::string line;
  char c;
  for (;;) {
    const ssize_t n = ReadKeyboardByte(console.Environment.Signals, &c);
    if (n <= 0) console.InputEnded = true;
    if (n <= 0 || c == '\n') break;
    if (c == '\r') continue;
    if (line.size() < max_length) line += c;
  }
  return line;
}

int ConsoleReadKey(Console& console) {
  termios saved;
  const bool tty = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  // Shown only once the echo is off, so that a key typed at the prompt never appears.
  ConsoleFlush(console);
  char key = '\xFF';
  ssize_t n;
  try {
    n = ReadKeyboardByte(console.Environment.Signals, &key);
  } catch (...) {
    // A signal ended the run: the terminal gets its modes back all the same.
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    throw;
  }
  if (n <= 0) {
    console.InputEnded = true;
    key = '\xFF';
  }
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return static_cast<unsigned char>(key);
}

bool ConsoleInputEnded(Console& console) { return console.InputEnded; }

void ConsolePause(Console& console, int milliseconds) {
  ConsoleFlush(console);
  PauseMs(console.Environment.Time, console.Environment.Signals, milliseconds);
}

}  // namespace quill
