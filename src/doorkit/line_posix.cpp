// The real line: opening it in its mode, the caller's output, the status line and the end.
#include <sys/socket.h>
#include <unistd.h>

#include "doorkit/door_kit.h"
#include "doorkit/kit_failure.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"
#include "doorkit/local_console.h"
#include "doorkit/status_line.h"
#include "startup/clock.h"
#include "startup/program_end.h"

namespace quill {

Line g_line;

namespace {

// How long the end waits for a slow caller to take the last output.
constexpr int kEndSendMs = 2000;

void OpenLocal() {
  g_line.keyboard_fd = STDIN_FILENO;
  g_line.output_fd = STDOUT_FILENO;
  g_line.keyboard_terminal = MakeTerminalRaw(STDIN_FILENO);
  g_line.console = &g_line.caller;
  if (g_line.caller.ansi) g_line.screen = &g_line.caller;
}

void OpenStdio() {
  g_line.input_fd = STDIN_FILENO;
  g_line.output_fd = STDOUT_FILENO;
  // A BBS that runs its doors in a pseudo-terminal expects single keys and no echo there.
  g_line.input_terminal = MakeTerminalRaw(STDIN_FILENO);
  g_line.telnet = g_line.settings.telnet.value_or(false);
  g_line.local.fd = STDERR_FILENO;
  g_line.local.ansi = false;  // a log, not a screen
  g_line.console = &g_line.local;
}

void OpenSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    KitFailToOpen("SOCKET " + std::to_string(fd) + ": no connected socket on that descriptor");
  }
  g_line.input_fd = g_line.output_fd = fd;
  g_line.is_socket = true;
  g_line.telnet = g_line.settings.telnet.value_or(true);
  if (g_line.telnet) g_line.wire = TelnetOpening(g_line.telnet_state);
  // The process's own terminal, if it has one, is the sysop's screen and keyboard.
  if (::isatty(STDOUT_FILENO)) {
    g_line.local.fd = STDOUT_FILENO;
    g_line.mirror = &g_line.local;
  } else {
    g_line.local.fd = STDERR_FILENO;
    g_line.local.ansi = false;
  }
  g_line.screen = g_line.mirror;
  g_line.console = &g_line.local;
  if (fd != STDIN_FILENO && ::isatty(STDIN_FILENO)) {
    g_line.keyboard_fd = STDIN_FILENO;
    g_line.keyboard_terminal = MakeTerminalRaw(STDIN_FILENO);
  }
}

void ShowStatusLineOn(TerminalStream* screen) {
  if (!g_line.settings.status_line || screen == nullptr) return;
  const auto size = TerminalSize(screen->fd);
  if (!size || size->first < 2) return;
  g_line.status_screen = screen;
  g_line.rows = size->first;
  g_line.columns = size->second;
  StreamRaw(*screen, StatusLineReserve(g_line.rows));
  g_line.status_due = true;
}

void ClearScreens() {
  if (g_line.caller_screen_blank) return;  // a second erase would show nothing
  g_line.caller_screen_blank = true;
  StreamClearScreen(g_line.caller);
  if (g_line.mirror) StreamClearScreen(*g_line.mirror);
  g_line.caller_at_line_start = true;
  // The erase took the status line with it.
  if (g_line.status_screen) g_line.status_due = true;
}

void Open(const KitSettings& settings) {
  InstallLineSignals();
  g_line = Line{};
  g_line.settings = settings;
  g_line.mode = settings.mode.value_or(LineMode::kLocal);
  g_line.local.charset = LocalCharset();
  g_line.caller.charset = settings.charset.value_or(
      g_line.mode == LineMode::kLocal ? LocalCharset() : Charset::kCp437);
  g_line.caller.ansi = settings.ansi.value_or(true);
  switch (g_line.mode) {
    case LineMode::kLocal: OpenLocal(); break;
    case LineMode::kStdio: OpenStdio(); break;
    case LineMode::kSocket: OpenSocket(settings.socket_fd); break;
  }
  g_line.caller.fd = g_line.output_fd;
  g_line.sysop_keys = g_line.keyboard_fd >= 0 && settings.sysop_keys.value_or(true);
  g_line.timers = StartTimers(SecondsLeft(settings), settings.inactivity_seconds, NowMs());
  ConsoleUse(g_line.console);
  ShowStatusLineOn(g_line.screen);
  ClearScreens();
}

void SetColor(int color) {
  StreamColor(g_line.caller, color);
  if (g_line.mirror) StreamColor(*g_line.mirror, color);
}

void SetStatus(const KitSettings& settings) {
  g_line.settings = settings;
  if (g_line.status_screen) g_line.status_due = true;
}

void Flush() {
  SendToCaller();
  if (g_line.mirror) StreamFlush(*g_line.mirror);
}

void End() {
  // The sysop's terminal gets its whole screen and its own colours back.
  if (g_line.status_screen) {
    StreamRaw(*g_line.status_screen, StatusLineRelease(g_line.rows));
  } else if (g_line.screen && g_line.screen->shown >= 0) {
    StreamRaw(*g_line.screen, "\x1b[0m");
  }
  if (g_line.caller_gone) {
    g_line.caller.pending.clear();
    g_line.wire.clear();
  } else {
    SendBeforeEnd(kEndSendMs);
  }
  // A line that failed to open has no console of its own yet.
  if (g_line.console && g_line.console != &g_line.caller) StreamFlush(*g_line.console);
  RestoreTerminal(g_line.keyboard_terminal);
  RestoreTerminal(g_line.input_terminal);
  // The BBS keeps its own copy of the connection: ours is closed, the connection never shut.
  if (g_line.is_socket) ::close(g_line.input_fd);
  ConsoleUse(nullptr);
}

constexpr DoorBackend kRealLine{Open,        ClearScreens, CallerWrite, CallerLineEnd, SetColor,
                                LineReadKey, LineReadLine, SetStatus,   Flush,         End};

}  // namespace

void CallerWrite(std::string_view text) {
  if (text.empty()) return;
  StreamText(g_line.caller, text);
  if (g_line.mirror) StreamText(*g_line.mirror, text);
  g_line.caller_at_line_start = false;
  g_line.caller_screen_blank = false;
}

void CallerLineEnd() {
  StreamLineEnd(g_line.caller);
  if (g_line.mirror) StreamLineEnd(*g_line.mirror);
  g_line.caller_at_line_start = true;
  g_line.caller_screen_blank = false;
}

void CallerNotice(std::string_view text) {
  if (!g_line.caller_at_line_start) CallerLineEnd();
  CallerWrite(text);
  CallerLineEnd();
}

void LineDropped() {
  if (g_line.console != &g_line.caller) {
    g_line.caller_gone = true;
    g_line.caller.pending.clear();
    g_line.wire.clear();
  }
  TerminalStream& console = *g_line.console;
  StreamLineEnd(console);
  StreamText(console, "Carrier Dropped, returning to BBS.");
  StreamLineEnd(console);
  if (&console != &g_line.caller) StreamFlush(console);
  EndProgram(0);
}

void DrawStatusLineIfDue() {
  if (!g_line.status_screen) return;
  const std::optional<int> minutes = MinutesLeft(g_line.timers, NowMs());
  if (minutes != g_line.status_minutes) g_line.status_due = true;
  if (!g_line.status_due) return;
  g_line.status_due = false;
  g_line.status_minutes = minutes;
  const KitSettings& s = g_line.settings;
  const std::string text =
      StatusLineText({s.caller_name, s.program_name, s.node, minutes}, g_line.columns);
  TerminalStream glyphs;
  glyphs.charset = g_line.status_screen->charset;
  StreamText(glyphs, text);
  StreamRaw(*g_line.status_screen, StatusLineDraw(glyphs.pending, g_line.rows,
                                                  s.status_foreground, s.status_background));
}

void ResizeStatusLine() {
  if (!g_line.status_screen) return;
  const auto size = TerminalSize(g_line.status_screen->fd);
  if (!size || size->first < 2) return;
  if (size->first != g_line.rows) {
    // The old row, if it is still on the screen, goes with the old region.
    if (g_line.rows < size->first) StreamRaw(*g_line.status_screen, StatusLineErase(g_line.rows));
    StreamRaw(*g_line.status_screen, StatusLineReserve(size->first));
  }
  g_line.rows = size->first;
  g_line.columns = size->second;
  g_line.status_due = true;
}

const DoorBackend& RealDoorBackend() { return kRealLine; }

}  // namespace quill
