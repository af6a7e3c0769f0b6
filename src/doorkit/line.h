// The real line, in the parts that own its state: the caller's side, the local side and the
// status line. The real backend owns the one Line of a run; line_posix.cpp opens it, writes to
// it and ends it, line_wait_posix.cpp is its one wait, line_keys_posix.cpp reads keys and typed
// lines.
//
// The caller is at the local console (LOCAL: the keyboard is the caller's, the screen too), on
// standard input and output (STDIO: standard error may reach the caller too, and the local side
// shows nothing), or on a socket (SOCKET: the process's terminal, if it has one, is the sysop's
// screen and keyboard).
//
// Memory stays bounded whatever the caller sends: while more than kCallerOutputMax bytes wait
// for the caller, no key is taken and no more input is read, and output that makes no progress
// for the inactivity time (kOutputStallMs without one) is a dropped line. Output moves when the
// kernel takes more of it, or when what the kernel holds for the caller shrinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/env.h"
#include "doorkit/control_file.h"
#include "doorkit/line_timers.h"
#include "doorkit/local_console.h"
#include "doorkit/nonblocking_writer.h"
#include "doorkit/telnet.h"
#include "doorkit/terminal.h"
#include "doorkit/terminal_stream.h"

namespace quill {

// Output waiting for the caller above which the kit takes no key: a few full screens.
inline constexpr size_t kCallerOutputMax = 32 * 1024;
// How long output may make no progress where no inactivity limit is set.
inline constexpr int64_t kOutputStallMs = 5 * 60 * 1000;

struct CallerSide {
  int InputFd = -1;  // -1 in LOCAL mode, where the keyboard is the caller's input
  bool IsSocket = false;
  bool Telnet = false;
  TelnetState TelnetSession;
  TerminalStream Stream;  // what the caller's terminal gets, gathered
  std::string Wire;       // with telnet: the bytes for the connection, commands and escaped text
  NonBlockingWriter Writer;
  int64_t ProgressMs = 0;  // when the output was last seen empty or last moved
  // What the kernel held for the caller, not yet taken, when last looked at; nothing since the
  // last write.
  std::optional<size_t> Unsent;
  std::string Input;           // bytes the caller sent, not yet taken
  int64_t EscapeWaitEnds = 0;  // an escape sequence's rest may still come until then
  bool AfterCr = false;
  bool AtLineStart = true;
  bool ScreenBlank = false;  // nothing written since the last clear-screen
  bool Gone = false;         // nothing more goes to the caller
  // The caller's keys have ended (end of input): the line drops when a key is next wanted, so
  // that what is being written still goes out.
  bool InputEnded = false;
  SavedTerminal Terminal;
};

struct LocalSide {
  int KeyboardFd = -1;  // -1: no local keyboard
  std::string KeyboardInput;
  bool KeyboardAfterCr = false;
  int64_t EscapeWaitEnds = 0;  // an escape's rest is awaited until then; 0: none awaited
  bool SysopKeys = false;
  SavedTerminal KeyboardTerminal;
  // The sysop's screen (SOCKET) or standard error (SOCKET without a terminal); none in STDIO
  // mode, and none in LOCAL mode, where the caller's screen is the local one.
  TerminalStream Stream;
  NonBlockingWriter Writer;
  bool MirrorsCaller = false;  // the sysop's screen shows the caller's text as well
};

struct StatusLine {
  bool Shown = false;  // on the sysop's screen
  int Rows = 0, Columns = 0;
  bool Due = false;  // to be drawn with the next output
  // The sysop's terminal may have changed its size; followed once its screen's output is out.
  bool Resized = false;
  std::optional<int> Minutes;
  // The row's text (code page 437) as the screen shows it, so that a redraw sends only what
  // changed; empty while the row is blank or its colours are to be set again.
  std::string Drawn;
};

struct Line {
  // The run's console, which the line takes over while open, and through it the run's seams.
  Console* RunConsole = nullptr;
  KitSettings Settings;
  LineMode Mode = LineMode::kLocal;
  CallerSide Caller;
  LocalSide Local;
  StatusLine Status;
  LineTimers Timers;
};

// Where the kit's notices and the console output go: the caller's screen in LOCAL mode, the
// local side otherwise.
TerminalStream& LineConsole(Line& line);
// The sysop's screen: the caller's in LOCAL mode (with ANSI), the mirror on a socket; none for
// a log.
TerminalStream* SysopScreen(Line& line);
// The screen that shows the caller's text as well; none in LOCAL mode or for a log.
TerminalStream* Mirror(Line& line);

// line_posix.cpp
// Text and line ends to the caller (and the mirror).
void CallerWrite(Line& line, std::string_view text);
void CallerLineEnd(Line& line);
// A line of the kit's own to the caller (and the mirror), on a line of its own.
void CallerNotice(Line& line, std::string_view text);
// The caller's line is gone: the notice on the local console, then the program's end.
[[noreturn]] void LineDropped(Line& line);
// Moves the status line's bytes into its screen's output when it is due.
void DrawStatusLineIfDue(Line& line);
// The sysop's terminal got a new size (SIGWINCH): the status line follows it with its next
// drawing. However many resizes come while the screen's output is not taken, one redraw follows
// them, and none where the size is as it was.
void ResizeStatusLine(Line& line);

// line_wait_posix.cpp
// The line's one wait: until the caller or the keyboard sends, output moves, a signal comes or
// a limit falls due. Acts on signals and limits (which may end the program).
void WaitForLine(Line& line);
// Waits until everything gathered for the caller is written.
void SendToCaller(Line& line);
// Waits while more than kCallerOutputMax bytes are waiting for the caller; the sysop's keys act
// meanwhile.
void WaitForRoom(Line& line);
// At the end: writes what is gathered for either side for at most that long, acting on nothing.
void SendBeforeEnd(Line& line, int milliseconds);

// line_keys_posix.cpp
char LineReadKey(Line& line);
// Acts on the sysop's keys and Ctrl-Break among what the local keyboard sent, ahead of the
// ordinary keys, which stay there.
void ActOnSysopKeys(Line& line);
std::string LineReadLine(Line& line);

}  // namespace quill
