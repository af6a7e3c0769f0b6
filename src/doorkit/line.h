// The real line's state, shared by its parts: line_posix.cpp opens it, writes and ends it;
// line_wait_posix.cpp is its one wait; line_keys_posix.cpp reads keys and typed lines.
//
// The caller is at the local console (LOCAL: the keyboard is the caller's, the screen too), on
// standard input and output (STDIO: standard error is the local log), or on a socket (SOCKET:
// the process's terminal, if it has one, is the sysop's screen and keyboard).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/control_file.h"
#include "doorkit/line_timers.h"
#include "doorkit/telnet.h"
#include "doorkit/terminal.h"
#include "doorkit/terminal_stream.h"

namespace quill {

struct Line {
  KitSettings settings;
  LineMode mode = LineMode::kLocal;

  // The caller's side.
  int input_fd = -1;  // -1 in LOCAL mode, where the keyboard is the caller's input
  int output_fd = -1;
  bool is_socket = false;
  bool telnet = false;
  TelnetState telnet_state;
  TerminalStream caller;     // what the caller's terminal gets
  std::string wire;          // with telnet: the bytes for the connection, commands and escaped text
  std::string caller_input;  // bytes the caller sent, not yet taken
  bool caller_after_cr = false;
  bool caller_at_line_start = true;
  bool caller_screen_blank = false;  // nothing written since the last clear-screen
  bool caller_gone = false;          // nothing more goes to the caller
  // The caller's keys have ended (end of input): the line drops when a key is next wanted, so
  // that what is being written still goes out.
  bool input_ended = false;
  SavedTerminal input_terminal;

  // The local side.
  int keyboard_fd = -1;  // -1: no local keyboard
  std::string keyboard_input;
  bool keyboard_after_cr = false;
  int64_t escape_wait_ends = 0;  // an escape's rest is awaited until then; 0: none awaited
  bool sysop_keys = false;
  SavedTerminal keyboard_terminal;
  TerminalStream local;               // the sysop's screen (SOCKET) or the log (standard error)
  TerminalStream* mirror = nullptr;   // the screen that shows the caller's text as well
  TerminalStream* screen = nullptr;   // the sysop's screen (LOCAL: the caller's); none for a log
  TerminalStream* console = nullptr;  // where the kit's notices and the console output go

  // The status line, on the sysop's screen.
  TerminalStream* status_screen = nullptr;
  int rows = 0, columns = 0;
  bool status_due = false;  // to be drawn with the next output
  std::optional<int> status_minutes;

  LineTimers timers;
};

extern Line g_line;

// line_posix.cpp
// Text and line ends to the caller (and the mirror).
void CallerWrite(std::string_view text);
void CallerLineEnd();
// A line of the kit's own to the caller (and the mirror), on a line of its own.
void CallerNotice(std::string_view text);
// The caller's line is gone: the notice on the local console, then the planned end.
[[noreturn]] void LineDropped();
// Moves the status line's bytes into its screen's output when it is due.
void DrawStatusLineIfDue();
void ResizeStatusLine();

// line_wait_posix.cpp
// The line's one wait: until the caller or the keyboard sends, the caller can take output, a
// signal comes or a limit falls due. Acts on signals and limits (which may end the program).
void WaitForLine();
// Waits until everything gathered for the caller is written.
void SendToCaller();
// At the end: writes what is gathered for at most that long, acting on nothing.
void SendBeforeEnd(int milliseconds);

// line_keys_posix.cpp
char LineReadKey();
std::string LineReadLine();

}  // namespace quill
