// The local text console: the sysop's screen and keyboard. Before the kit starts (the usage
// message, the setup screen) it is the process's own terminal; once the kit runs, it is the
// caller's screen in LOCAL mode, the sysop's beside a socket line, and nothing in STDIO mode,
// where standard output and standard error are the caller's.
#pragma once

#include <functional>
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

// The console of a run: where its output goes and who sees it, on the run's seams (its reads and
// pauses wait on the run's clock and signals). Start-up owns it and hands it to the kit, the
// sysop log, the error log and the setup screen.
struct Console {
  // The process's own terminal: standard output, in the locale's character set.
  explicit Console(Env& env);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Env& Environment;
  TerminalStream Own;
  TerminalStream* Stream = nullptr;  // another stream in use (the kit's line); none: Own
  ConsoleViewer Viewer = ConsoleViewer::kSysop;
  bool InputEnded = false;  // a read has found the console's input at its end
};

// The stream that console output goes to.
TerminalStream& ConsoleStream(Console& console);
// Makes console output go to another stream (the kit does this when it starts).
void ConsoleUse(Console& console, TerminalStream* stream,
                ConsoleViewer viewer = ConsoleViewer::kSysop);
void SetConsoleViewer(Console& console, ConsoleViewer viewer);
ConsoleViewer CurrentConsoleViewer(Console& console);

void ConsoleWrite(Console& console, std::string_view text);
void ConsoleWriteLine(Console& console, std::string_view text);
// Foreground colour 0-15; nothing is sent when it is already in force.
void ConsoleSetColor(Console& console, int color);
void ConsoleClearScreen(Console& console);
void ConsoleFlush(Console& console);
// A line of the module's own, on the screen at once.
void ConsoleNote(Console& console, std::string_view line);
// ConsoleNote on this console, for a floor that knows no console (hostfiles/lock_files.h).
std::function<void(std::string_view line)> ConsoleNoteWriter(Console& console);
// A typed line with the terminal's own echo and editing, at most max_length characters kept.
// A signal that ends the run ends the wait for it, as every wait's does.
std::string ConsoleReadLine(Console& console, size_t max_length);
// One key, without echo or Enter; 255 when there is no more input.
int ConsoleReadKey(Console& console);
// True once a read has found the console's input at its end.
bool ConsoleInputEnded(Console& console);
// Writes what was gathered, then waits.
void ConsolePause(Console& console, int milliseconds);

}  // namespace quill
