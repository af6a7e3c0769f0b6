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
  line.Local.KeyboardFd = STDIN_FILENO;
  line.Local.KeyboardTerminal = MakeTerminalRaw(STDIN_FILENO);
  line.Caller.Stream.Fd = STDOUT_FILENO;
}

void OpenStdio(Line& line) {
  line.Caller.InputFd = STDIN_FILENO;
  line.Caller.Stream.Fd = STDOUT_FILENO;
  // A BBS that runs its doors in a pseudo-terminal expects single keys and no echo there.
  line.Caller.Terminal = MakeTerminalRaw(STDIN_FILENO);
  line.Caller.Telnet = line.Settings.Telnet.value_or(false);
  // BBSes relay a door's standard error to the caller as well (Synchronet, ENiGMA, WWIV): the
  // local side shows nothing, and the sysop's notes go only to the logs.
  line.Local.Stream.Fd = -1;
}

void OpenSocket(Line& line, int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    KitFailToOpen(*line.RunConsole,
                  "SOCKET " + std::to_string(fd) + ": no connected socket on that descriptor");
  }
  CallerSide& caller = line.Caller;
  caller.InputFd = caller.Stream.Fd = fd;
  caller.IsSocket = true;
  caller.Telnet = line.Settings.Telnet.value_or(true);
  if (caller.Telnet) caller.Wire = TelnetOpening(caller.TelnetSession);
  // The process's own terminal, if it has one, is the sysop's screen and keyboard.
  if (::isatty(STDOUT_FILENO)) {
    line.Local.Stream.Fd = STDOUT_FILENO;
    line.Local.MirrorsCaller = true;
  } else {
    line.Local.Stream.Fd = STDERR_FILENO;
    line.Local.Stream.Ansi = false;
  }
  if (fd != STDIN_FILENO && ::isatty(STDIN_FILENO)) {
    line.Local.KeyboardFd = STDIN_FILENO;
    line.Local.KeyboardTerminal = MakeTerminalRaw(STDIN_FILENO);
  }
}

void ShowStatusLine(Line& line) {
  TerminalStream* screen = SysopScreen(line);
  if (!line.Settings.StatusLine || screen == nullptr) return;
  const auto size = TerminalSize(screen->Fd);
  if (!size || size->first < 2) return;
  line.Status.Shown = true;
  line.Status.Rows = size->first;
  line.Status.Columns = size->second;
  StreamRaw(*screen, StatusLineReserve(line.Status.Rows));
  line.Status.Due = true;
}

void ClearScreens(Line& line) {
  if (line.Caller.ScreenBlank) return;  // a second erase would show nothing
  line.Caller.ScreenBlank = true;
  StreamClearScreen(line.Caller.Stream);
  if (TerminalStream* mirror = Mirror(line)) StreamClearScreen(*mirror);
  line.Caller.AtLineStart = true;
  // The erase took the status line with it.
  if (line.Status.Shown) line.Status.Due = true;
  line.Status.Drawn.clear();
}

void Open(Line& line, const KitSettings& settings) {
  InstallLineSignals(line);
  Console* const console = line.RunConsole;
  line = Line{};
  line.RunConsole = console;
  line.Settings = settings;
  line.Mode = settings.Mode.value_or(LineMode::kLocal);
  line.Local.Stream.TextCharset = LocalCharset();
  line.Caller.Stream.TextCharset = settings.TextCharset.value_or(
      line.Mode == LineMode::kLocal ? LocalCharset() : Charset::kCp437);
  line.Caller.Stream.Ansi = settings.Ansi.value_or(true);
  switch (line.Mode) {
    case LineMode::kLocal:
      OpenLocal(line);
      break;
    case LineMode::kStdio:
      OpenStdio(line);
      break;
    case LineMode::kSocket:
      OpenSocket(line, settings.SocketFd);
      break;
  }
  line.Caller.Writer = OpenNonBlockingWriter(line.Caller.Stream.Fd);
  if (line.Mode != LineMode::kLocal) {
    line.Local.Writer = OpenNonBlockingWriter(line.Local.Stream.Fd);
  }
  // The console's own flushes (a missing file, a run-time error) go through the writers as
  // well, so that they too end when no one reads.
  line.Caller.Stream.Writer = &line.Caller.Writer;
  line.Local.Stream.Writer = &line.Local.Writer;
  line.Local.SysopKeys = line.Local.KeyboardFd >= 0 && settings.SysopKeys.value_or(true);
  line.Timers = StartTimers(SecondsLeft(settings), settings.InactivitySeconds,
                            line.RunConsole->Environment.Time.NowMs());
  line.Caller.ProgressMs = line.RunConsole->Environment.Time.NowMs();
  ConsoleUse(*line.RunConsole, &LineConsole(line),
             line.Mode == LineMode::kLocal   ? ConsoleViewer::kLocalCaller
             : line.Mode == LineMode::kStdio ? ConsoleViewer::kCaller
                                             : ConsoleViewer::kSysop);
  ShowStatusLine(line);
  ClearScreens(line);
}

void SetColor(Line& line, int color) {
  StreamColor(line.Caller.Stream, color);
  if (TerminalStream* mirror = Mirror(line)) StreamColor(*mirror, color);
}

void SetStatus(Line& line, const KitSettings& settings) {
  line.Settings = settings;
  if (line.Status.Shown) line.Status.Due = true;
  line.Status.Drawn.clear();  // the colours may have changed
}

void End(Line& line) {
  // The sysop's terminal gets its whole screen and its own colours back.
  TerminalStream* screen = SysopScreen(line);
  if (line.Status.Shown) {
    StreamRaw(*screen, StatusLineRelease(line.Status.Rows));
    line.Status.Shown = false;  // a status line still due is never drawn after this
  } else if (screen && screen->Shown >= 0) {
    StreamRaw(*screen, "\x1b[0m");
  }
  if (line.Caller.Gone) {
    line.Caller.Stream.Pending.clear();
    line.Caller.Wire.clear();
  }
  SendBeforeEnd(line, kEndSendMs);
  RestoreTerminal(line.Local.KeyboardTerminal);
  RestoreTerminal(line.Caller.Terminal);
  CloseNonBlockingWriter(line.Caller.Writer);
  CloseNonBlockingWriter(line.Local.Writer);
  line.Caller.Stream.Fd = line.Local.Stream.Fd = -1;
  line.Caller.Stream.Writer = line.Local.Stream.Writer = nullptr;
  // The BBS keeps its own copy of the connection: ours is closed, the connection never shut.
  if (line.Caller.IsSocket) ::close(line.Caller.InputFd);
  ConsoleUse(*line.RunConsole, nullptr, CurrentConsoleViewer(*line.RunConsole));
}

// The real line as the kit's backend.
struct RealLine final : DoorBackend {
  explicit RealLine(Console& console) { State.RunConsole = &console; }
  void Open(const KitSettings& settings) override { quill::Open(State, settings); }
  void ClearScreen() override { ClearScreens(State); }
  void Write(std::string_view text) override { CallerWrite(State, text); }
  void LineEnd() override { CallerLineEnd(State); }
  void SetColor(int color) override { quill::SetColor(State, color); }
  char ReadKey() override { return LineReadKey(State); }
  std::string ReadLine() override { return LineReadLine(State); }
  void SetStatus(const KitSettings& settings) override { quill::SetStatus(State, settings); }
  void Flush() override { SendToCaller(State); }
  void End() override { quill::End(State); }

  Line State;
};

// The status line's region and a whole redraw for the sysop's terminal's size, where it changed.
void FollowResize(Line& line, TerminalStream& screen) {
  StatusLine& status = line.Status;
  status.Resized = false;
  const auto size = TerminalSize(screen.Fd);
  if (!size || size->first < 2 || *size == std::pair{status.Rows, status.Columns}) return;
  if (size->first != status.Rows) {
    // The old row, if it is still on the screen, goes with the old region.
    if (status.Rows < size->first) StreamRaw(screen, StatusLineErase(status.Rows));
    StreamRaw(screen, StatusLineReserve(size->first));
  }
  status.Rows = size->first;
  status.Columns = size->second;
  status.Due = true;
  status.Drawn.clear();
}

}  // namespace

TerminalStream& LineConsole(Line& line) {
  return line.Mode == LineMode::kLocal ? line.Caller.Stream : line.Local.Stream;
}

TerminalStream* SysopScreen(Line& line) {
  if (line.Mode == LineMode::kLocal) return line.Caller.Stream.Ansi ? &line.Caller.Stream : nullptr;
  return Mirror(line);
}

TerminalStream* Mirror(Line& line) {
  return line.Local.MirrorsCaller ? &line.Local.Stream : nullptr;
}

void CallerWrite(Line& line, std::string_view text) {
  if (text.empty()) return;
  StreamText(line.Caller.Stream, text);
  if (TerminalStream* mirror = Mirror(line)) StreamText(*mirror, text);
  line.Caller.AtLineStart = false;
  line.Caller.ScreenBlank = false;
}

void CallerLineEnd(Line& line) {
  StreamLineEnd(line.Caller.Stream);
  if (TerminalStream* mirror = Mirror(line)) StreamLineEnd(*mirror);
  line.Caller.AtLineStart = true;
  line.Caller.ScreenBlank = false;
}

void CallerNotice(Line& line, std::string_view text) {
  if (!line.Caller.AtLineStart) CallerLineEnd(line);
  CallerWrite(line, text);
  CallerLineEnd(line);
}

void LineDropped(Line& line) {
  if (line.Mode != LineMode::kLocal) {
    line.Caller.Gone = true;
    line.Caller.Stream.Pending.clear();
    line.Caller.Wire.clear();
  }
  // The notice goes out with the kit's end step.
  TerminalStream& console = LineConsole(line);
  StreamLineEnd(console);
  StreamText(console, "Carrier Dropped, returning to BBS.");
  StreamLineEnd(console);
  EndProgram(0, EndCause::kLineDropped);
}

void DrawStatusLineIfDue(Line& line) {
  StatusLine& status = line.Status;
  if (!status.Shown) return;
  // Behind output that is not taken yet, a resize waits: the terminal may change again before
  // that output is out, and the redraw would be one more to queue.
  if (status.Resized && SysopScreen(line)->Pending.empty()) FollowResize(line, *SysopScreen(line));
  const std::optional<int> minutes =
      MinutesLeft(line.Timers, line.RunConsole->Environment.Time.NowMs());
  if (minutes != status.Minutes) status.Due = true;
  if (!status.Due) return;
  status.Due = false;
  status.Minutes = minutes;
  const KitSettings& s = line.Settings;
  std::string text = StatusLineText({s.CallerName, s.ProgramName, s.Node, minutes}, status.Columns);
  const auto [first, end] = StatusLineChange(status.Drawn, text);
  if (first < end) {
    TerminalStream& screen = *SysopScreen(line);
    TerminalStream glyphs;
    glyphs.TextCharset = screen.TextCharset;
    StreamText(glyphs, std::string_view(text).substr(first, end - first));
    StreamRaw(screen, StatusLineDraw(glyphs.Pending, status.Rows, static_cast<int>(first) + 1,
                                     s.StatusForeground, s.StatusBackground, screen.Shown));
  }
  status.Drawn = std::move(text);
}

void ResizeStatusLine(Line& line) {
  if (line.Status.Shown) line.Status.Resized = true;
}

std::unique_ptr<DoorBackend> NewRealLine(Console& console) {
  return std::make_unique<RealLine>(console);
}

}  // namespace quill
