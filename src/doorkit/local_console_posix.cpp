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

Console::Console() {
  Own.Fd = STDOUT_FILENO;
  Own.TextCharset = LocalCharset();
}

TerminalStream& ConsoleStream(Env& env) {
  Console& console = *env.Screen;
  return console.Stream ? *console.Stream : console.Own;
}

void ConsoleUse(Env& env, TerminalStream* stream, ConsoleViewer viewer) {
  env.Screen->Stream = stream;
  env.Screen->Viewer = viewer;
}

void SetConsoleViewer(Env& env, ConsoleViewer viewer) { env.Screen->Viewer = viewer; }

ConsoleViewer CurrentConsoleViewer(Env& env) { return env.Screen->Viewer; }

void ConsoleWrite(Env& env, std::string_view text) { StreamText(ConsoleStream(env), text); }

void ConsoleWriteLine(Env& env, std::string_view text) {
  StreamText(ConsoleStream(env), text);
  StreamLineEnd(ConsoleStream(env));
}

void ConsoleSetColor(Env& env, int color) { StreamColor(ConsoleStream(env), color); }

void ConsoleClearScreen(Env& env) { StreamClearScreen(ConsoleStream(env)); }

void ConsoleNote(Env& env, std::string_view line) {
  ConsoleWriteLine(env, line);
  ConsoleFlush(env);
}

void ConsoleFlush(Env& env) { StreamFlush(ConsoleStream(env)); }

std::string ConsoleReadLine(Env& env, size_t max_length) {
  ConsoleFlush(env);
  std::string line;
  char c;
  for (;;) {
    const ssize_t n = ReadKeyboardByte(env.Signals, &c);
    if (n <= 0) env.Screen->InputEnded = true;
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
  ConsoleFlush(env);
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
    env.Screen->InputEnded = true;
    key = '\xFF';
  }
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return static_cast<unsigned char>(key);
}

bool ConsoleInputEnded(Env& env) { return env.Screen->InputEnded; }

void ConsolePause(Env& env, int milliseconds) {
  ConsoleFlush(env);
  PauseMs(env.Time, env.Signals, milliseconds);
}

}  // namespace quill
