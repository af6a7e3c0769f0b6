// The real line: the caller at the local console (LOCAL) or on standard input and output (STDIO).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"
#include "startup/program_end.h"

namespace quill {
namespace {

struct Line {
  TerminalStream caller;
  TerminalStream console;
  int input_fd = STDIN_FILENO;
  bool restore_terminal = false;
  termios saved_terminal{};
};

Line g_line;

[[noreturn]] void CarrierDropped() {
  StreamLineEnd(ConsoleStream());
  StreamText(ConsoleStream(), "Carrier Dropped, returning to BBS.");
  StreamLineEnd(ConsoleStream());
  StreamFlush(ConsoleStream());
  EndProgram(0);
}

void Open(const KitSettings& settings) {
  g_line.caller.fd = STDOUT_FILENO;
  g_line.caller.charset = settings.charset.value_or(
      settings.mode == LineMode::kLocal ? ConsoleStream().charset : Charset::kCp437);
  g_line.caller.ansi = settings.ansi.value_or(true);
  if (settings.mode == LineMode::kLocal) {
    ConsoleUse(&g_line.caller);
    if (::tcgetattr(g_line.input_fd, &g_line.saved_terminal) == 0) {
      termios raw = g_line.saved_terminal;
      raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
      raw.c_iflag &= ~(IXON | ICRNL | INLCR);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(g_line.input_fd, TCSANOW, &raw);
      g_line.restore_terminal = true;
    }
  } else {
    g_line.console.fd = STDERR_FILENO;
    ConsoleUse(&g_line.console);
  }
  StreamClearScreen(g_line.caller);
}

void ClearScreen() { StreamClearScreen(g_line.caller); }
void Write(std::string_view text) { StreamText(g_line.caller, text); }
void LineEnd() { StreamLineEnd(g_line.caller); }
void SetColor(int color) { StreamColor(g_line.caller, color); }

void Flush() {
  if (!StreamFlush(g_line.caller)) CarrierDropped();
}

unsigned char ReadByte() {
  Flush();
  for (;;) {
    unsigned char byte;
    const ssize_t n = ::read(g_line.input_fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    CarrierDropped();
  }
}

char ReadKey() {
  const unsigned char key = ReadByte();
  if (key == 3) EndProgram(255);  // Ctrl-C at the local keyboard is Ctrl-Break
  return static_cast<char>(key);
}

std::string ReadLine() {
  std::string line;
  for (;;) {
    const unsigned char key = ReadByte();
    if (key == '\r' || key == '\n') break;
    if (key == 8 || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        StreamRaw(g_line.caller, "\b \b");
      }
    } else if (key >= ' ') {
      line += static_cast<char>(key);
      StreamText(g_line.caller, std::string_view(reinterpret_cast<const char*>(&key), 1));
    }
  }
  StreamLineEnd(g_line.caller);
  return line;
}

void SetStatus(const KitSettings&) {}

void End() {
  StreamFlush(g_line.caller);
  StreamFlush(g_line.console);
  if (g_line.restore_terminal) ::tcsetattr(g_line.input_fd, TCSANOW, &g_line.saved_terminal);
  ConsoleUse(nullptr);
}

constexpr DoorBackend kRealLine{Open,    ClearScreen, Write,     LineEnd, SetColor,
                                ReadKey, ReadLine,    SetStatus, Flush,   End};

}  // namespace

const DoorBackend& RealDoorBackend() { return kRealLine; }

}  // namespace quill
