// The real line: opening it in its mode, the caller's output, the status line and the end.
#include <sys/socket.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "doorkit/kit_failure.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"
#include "doorkit/local_console.h"
#include "doorkit/status_line.h"

namespace quill {
namespace {

// How long the end waits for a slow caller to take the last output.
constexpr int kEndSendMs = 2000;

void OpenLocal(Line& line) {
  line.local.keyboard_fd = STDIN_FILENO;
  line.local.keyboard_terminal = MakeTerminalRaw(STDIN_FILENO);
  line.caller.stream.fd = STDOUT_FILENO;
}

void OpenStdio(Line& line) {
  line.caller.input_fd = STDIN_FILENO;
  line.caller.stream.fd = STDOUT_FILENO;
  // A BBS that runs its doors in a pseudo-terminal expects single keys and no echo there.
  line.caller.terminal = MakeTerminalRaw(STDIN_FILENO);
  line.caller.telnet = line.settings.telnet.value_or(false);
  // BBSes relay a door's standard error to the caller as well (Synchronet, ENiGMA, WWIV): the
  // local side shows nothing, and the sysop's notes go only to the logs.
  line.local.stream.fd = -1;
}

void OpenSocket(Line& line, int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    KitFailToOpen(*line.env,
                  "SOCKET " + std::to_string(fd) + ": no connected socket on that descriptor");
  }
  CallerSide& caller = line.caller;
  caller.input_fd = caller.stream.fd = fd;
  caller.is_socket = true;
  caller.telnet = line.settings.telnet.value_or(true);
  if (caller.telnet) caller.wire = TelnetOpening(caller.telnet_state);
  // The process's own terminal, if it has one, is the sysop's screen and keyboard.
  if (::isatty(STDOUT_FILENO)) {
    line.local.stream.fd = STDOUT_FILENO;
    line.local.mirrors_caller = true;
  } else {
    line.local.stream.fd = STDERR_FILENO;
    line.local.stream.ansi = false;
  }
  if (fd != STDIN_FILENO && ::isatty(STDIN_FILENO)) {
    line.local.keyboard_fd = STDIN_FILENO;
    line.local.keyboard_terminal = MakeTerminalRaw(STDIN_FILENO);
  }
}

void ShowStatusLine(Line& line) {
  TerminalStream* screen = SysopScreen(line);
  if (!line.settings.status_line || screen == nullptr) return;
  const auto size = TerminalSize(screen->fd);
  if (!size || size->first < 2) return;
  line.status.shown = true;
  line.status.rows = size->first;
  line.status.columns = size->second;
  StreamRaw(*screen, StatusLineReserve(line.status.rows));
  line.status.due = true;
}

void ClearScreens(Line& line) {
  if (line.caller.screen_blank) return;  // a second erase would show nothing
  line.caller.screen_blank = true;
  StreamClearScreen(line.caller.stream);
  if (TerminalStream* mirror = Mirror(line)) StreamClearScreen(*mirror);
  line.caller.at_line_start = true;
  // The erase took the status line with it.
  if (line.status.shown) line.status.due = true;
  line.status.drawn.clear();
}

void Open(Line& line, const KitSettings& settings) {
  InstallLineSignals(line);
  Env* const env = line.env;
  line = Line{};
  line.env = env;
  line.settings = settings;
  line.mode = settings.mode.value_or(LineMode::kLocal);
  line.local.stream.charset = LocalCharset();
  line.caller.stream.charset =
      settings.charset.value_or(line.mode == LineMode::kLocal ? LocalCharset() : Charset::kCp437);
  line.caller.stream.ansi = settings.ansi.value_or(true);
  switch (line.mode) {
    case LineMode::kLocal:
      OpenLocal(line);
      break;
    case LineMode::kStdio:
      OpenStdio(line);
      break;
    case LineMode::kSocket:
      OpenSocket(line, settings.socket_fd);
      break;
  }
  line.caller.writer = OpenNonBlockingWriter(line.caller.stream.fd);
  if (line.mode != LineMode::kLocal) {
    line.local.writer = OpenNonBlockingWriter(line.local.stream.fd);
  }
  // The console's own flushes (a missing file, a run-time error) go through the writers as
  // well, so that they too end when no one reads.
  line.caller.stream.writer = &line.caller.writer;
  line.local.stream.writer = &line.local.writer;
  line.local.sysop_keys = line.local.keyboard_fd >= 0 && settings.sysop_keys.value_or(true);
  line.timers =
      StartTimers(SecondsLeft(settings), settings.inactivity_seconds, line.env->Time.NowMs());
  line.caller.progress_ms = line.env->Time.NowMs();
  ConsoleUse(*line.env, &LineConsole(line),
             line.mode == LineMode::kLocal   ? ConsoleViewer::kLocalCaller
             : line.mode == LineMode::kStdio ? ConsoleViewer::kCaller
                                             : ConsoleViewer::kSysop);
  ShowStatusLine(line);
  ClearScreens(line);
}

void SetColor(Line& line, int color) {
  StreamColor(line.caller.stream, color);
  if (TerminalStream* mirror = Mirror(line)) StreamColor(*mirror, color);
}

void SetStatus(Line& line, const KitSettings& settings) {
  line.settings = settings;
  if (line.status.shown) line.status.due = true;
  line.status.drawn.clear();  // the colours may have changed
}

void End(Line& line) {
  // The sysop's terminal gets its whole screen and its own colours back.
  TerminalStream* screen = SysopScreen(line);
  if (line.status.shown) {
    StreamRaw(*screen, StatusLineRelease(line.status.rows));
    line.status.shown = false;  // a status line still due is never drawn after this
  } else if (screen && screen->shown >= 0) {
    StreamRaw(*screen, "\x1b[0m");
  }
  if (line.caller.gone) {
    line.caller.stream.pending.clear();
    line.caller.wire.clear();
  }
  SendBeforeEnd(line, kEndSendMs);
  RestoreTerminal(line.local.keyboard_terminal);
  RestoreTerminal(line.caller.terminal);
  CloseNonBlockingWriter(line.caller.writer);
  CloseNonBlockingWriter(line.local.writer);
  line.caller.stream.fd = line.local.stream.fd = -1;
  line.caller.stream.writer = line.local.stream.writer = nullptr;
  // The BBS keeps its own copy of the connection: ours is closed, the connection never shut.
  if (line.caller.is_socket) ::close(line.caller.input_fd);
  ConsoleUse(*line.env, nullptr, CurrentConsoleViewer(*line.env));
}

// The real line as the kit's backend.
struct RealLine final : DoorBackend {
  explicit RealLine(Env& env) { line.env = &env; }
  void Open(const KitSettings& settings) override { quill::Open(line, settings); }
  void ClearScreen() override { ClearScreens(line); }
  void Write(std::string_view text) override { CallerWrite(line, text); }
  void LineEnd() override { CallerLineEnd(line); }
  void SetColor(int color) override { quill::SetColor(line, color); }
  char ReadKey() override { return LineReadKey(line); }
  std::string ReadLine() override { return LineReadLine(line); }
  void SetStatus(const KitSettings& settings) override { quill::SetStatus(line, settings); }
  void Flush() override { SendToCaller(line); }
  void End() override { quill::End(line); }

  Line line;
};

// The status line's region and a whole redraw for the sysop's terminal's size, where it changed.
void FollowResize(Line& line, TerminalStream& screen) {
  StatusLine& status = line.status;
  status.resized = false;
  const auto size = TerminalSize(screen.fd);
  if (!size || size->first < 2 || *size == std::pair{status.rows, status.columns}) return;
  if (size->first != status.rows) {
    // The old row, if it is still on the screen, goes with the old region.
    if (status.rows < size->first) StreamRaw(screen, StatusLineErase(status.rows));
    StreamRaw(screen, StatusLineReserve(size->first));
  }
  status.rows = size->first;
  status.columns = size->second;
  status.due = true;
  status.drawn.clear();
}

}  // namespace

TerminalStream& LineConsole(Line& line) {
  return line.mode == LineMode::kLocal ? line.caller.stream : line.local.stream;
}

TerminalStream* SysopScreen(Line& line) {
  if (line.mode == LineMode::kLocal) return line.caller.stream.ansi ? &line.caller.stream : nullptr;
  return Mirror(line);
}

TerminalStream* Mirror(Line& line) {
  return line.local.mirrors_caller ? &line.local.stream : nullptr;
}

void CallerWrite(Line& line, std::string_view text) {
  if (text.empty()) return;
  StreamText(line.caller.stream, text);
  if (TerminalStream* mirror = Mirror(line)) StreamText(*mirror, text);
  line.caller.at_line_start = false;
  line.caller.screen_blank = false;
}

void CallerLineEnd(Line& line) {
  StreamLineEnd(line.caller.stream);
  if (TerminalStream* mirror = Mirror(line)) StreamLineEnd(*mirror);
  line.caller.at_line_start = true;
  line.caller.screen_blank = false;
}

void CallerNotice(Line& line, std::string_view text) {
  if (!line.caller.at_line_start) CallerLineEnd(line);
  CallerWrite(line, text);
  CallerLineEnd(line);
}

void LineDropped(Line& line) {
  if (line.mode != LineMode::kLocal) {
    line.caller.gone = true;
    line.caller.stream.pending.clear();
    line.caller.wire.clear();
  }
  // The notice goes out with the kit's end step.
  TerminalStream& console = LineConsole(line);
  StreamLineEnd(console);
  StreamText(console, "Carrier Dropped, returning to BBS.");
  StreamLineEnd(console);
  EndProgram(0);
}

void DrawStatusLineIfDue(Line& line) {
  StatusLine& status = line.status;
  if (!status.shown) return;
  // Behind output that is not taken yet, a resize waits: the terminal may change again before
  // that output is out, and the redraw would be one more to queue.
  if (status.resized && SysopScreen(line)->pending.empty()) FollowResize(line, *SysopScreen(line));
  const std::optional<int> minutes = MinutesLeft(line.timers, line.env->Time.NowMs());
  if (minutes != status.minutes) status.due = true;
  if (!status.due) return;
  status.due = false;
  status.minutes = minutes;
  const KitSettings& s = line.settings;
  std::string text =
      StatusLineText({s.caller_name, s.program_name, s.node, minutes}, status.columns);
  const auto [first, end] = StatusLineChange(status.drawn, text);
  if (first < end) {
    TerminalStream& screen = *SysopScreen(line);
    TerminalStream glyphs;
    glyphs.charset = screen.charset;
    StreamText(glyphs, std::string_view(text).substr(first, end - first));
    StreamRaw(screen, StatusLineDraw(glyphs.pending, status.rows, static_cast<int>(first) + 1,
                                     s.status_foreground, s.status_background, screen.shown));
  }
  status.drawn = std::move(text);
}

void ResizeStatusLine(Line& line) {
  if (line.status.shown) line.status.resized = true;
}

std::unique_ptr<DoorBackend> NewRealLine(Env& env) { return std::make_unique<RealLine>(env); }

}  // namespace quill
