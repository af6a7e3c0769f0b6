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

TerminalStream& OwnStream() {
  static TerminalStream stream = [] {
    TerminalStream own;
    own.fd = STDOUT_FILENO;
    own.charset = LocalCharset();
    return own;
  }();
  return stream;
}

TerminalStream* g_stream = nullptr;
ConsoleViewer g_viewer = ConsoleViewer::kSysop;
bool g_input_ended = false;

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

TerminalStream& ConsoleStream() { return g_stream ? *g_stream : OwnStream(); }

void ConsoleUse(TerminalStream* stream, ConsoleViewer viewer) {
  g_stream = stream;
  g_viewer = viewer;
}

void SetConsoleViewer(ConsoleViewer viewer) { g_viewer = viewer; }

ConsoleViewer CurrentConsoleViewer() { return g_viewer; }

void ConsoleWrite(std::string_view text) { StreamText(ConsoleStream(), text); }

void ConsoleWriteLine(std::string_view text) {
  StreamText(ConsoleStream(), text);
  StreamLineEnd(ConsoleStream());
}

void ConsoleSetColor(int color) { StreamColor(ConsoleStream(), color); }

void ConsoleClearScreen() { StreamClearScreen(ConsoleStream()); }

void ConsoleNote(std::string_view line) {
  ConsoleWriteLine(line);
  ConsoleFlush();
}

void ConsoleFlush() { StreamFlush(ConsoleStream()); }

std::string ConsoleReadLine(Env& env, size_t max_length) {
  ConsoleFlush();
  std::string line;
  char c;
  for (;;) {
    const ssize_t n = ReadKeyboardByte(env.Signals, &c);
    if (n <= 0) g_input_ended = true;
    if (n <= 0 || c == '\n') break;
    if (c == '\r') continue;
    if (line.size() < max_length) line += c;
  }
  return line;
}

int ConsoleReadKey(Env& env) {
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
  ConsoleFlush();
  char key = '\xFF';
  ssize_t n;
  try {
    n = ReadKeyboardByte(env.Signals, &key);
  } catch (...) {
    // A signal ended the run: the terminal gets its modes back all the same.
    if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    throw;
  }
  if (n <= 0) {
    g_input_ended = true;
    key = '\xFF';
  }
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return static_cast<unsigned char>(key);
}

bool ConsoleInputEnded() { return g_input_ended; }

void ConsolePause(Env& env, int milliseconds) {
  ConsoleFlush();
  PauseMs(env.Time, env.Signals, milliseconds);
}

}  // namespace quill
