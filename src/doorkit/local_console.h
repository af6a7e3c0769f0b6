// The local text console: the sysop's screen and keyboard. Before the kit starts (the usage
// message, the setup screen) it is the process's own terminal; once the kit runs, it is the
// caller's screen in LOCAL mode, the sysop's beside a socket line, and nothing in STDIO mode,
// where standard output and standard error are the caller's.
#pragma once

#include <string>
#include <string_view>

#include "base/env.h"
#include "doorkit/terminal_stream.h"

namespace quill {

// What the local terminal's locale expects: UTF-8 when it says so or when no locale is set,
// code page 437 for any other.
Charset LocalCharset();

// Who sees the console.
enum class ConsoleViewer {
  kSysop,        // the sysop alone: outside door mode, and beside a socket line
  kLocalCaller,  // LOCAL: the caller, at the sysop's own terminal
  kCaller,       // a caller elsewhere, or may be: door mode until the kit knows the line, STDIO
};

// The console of a run, in its Env (Env::Screen): where its output goes and who sees it.
struct Console {
  Console();  // the process's own terminal: standard output, in the locale's character set
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TerminalStream Own;
  TerminalStream* Stream = nullptr;  // another stream in use (the kit's line); none: Own
  ConsoleViewer Viewer = ConsoleViewer::kSysop;
  bool InputEnded = false;  // a read has found the console's input at its end
};

// The stream that console output goes to.
TerminalStream& ConsoleStream(Env& env);
// Makes console output go to another stream (the kit does this when it starts).
void ConsoleUse(Env& env, TerminalStream* stream, ConsoleViewer viewer = ConsoleViewer::kSysop);
void SetConsoleViewer(Env& env, ConsoleViewer viewer);
ConsoleViewer CurrentConsoleViewer(Env& env);

void ConsoleWrite(Env& env, std::string_view text);
void ConsoleWriteLine(Env& env, std::string_view text);
// Foreground colour 0-15; nothing is sent when it is already in force.
void ConsoleSetColor(Env& env, int color);
void ConsoleClearScreen(Env& env);
void ConsoleFlush(Env& env);
// A line of the module's own, on the screen at once.
void ConsoleNote(Env& env, std::string_view line);
// A typed line with the terminal's own echo and editing, at most max_length characters kept.
// A signal that ends the run ends the wait for it, as every wait's does.
std::string ConsoleReadLine(Env& env, size_t max_length);
// One key, without echo or Enter; 255 when there is no more input.
int ConsoleReadKey(Env& env);
// True once a read has found the console's input at its end.
bool ConsoleInputEnded(Env& env);
// Writes what was gathered, then waits.
void ConsolePause(Env& env, int milliseconds);

}  // namespace quill
