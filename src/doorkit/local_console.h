// The local text console: the sysop's screen and keyboard. Before the kit starts (the usage
// message, the setup screen) it is the process's own terminal; once the kit runs, it is the
// caller's screen in LOCAL mode and standard error in STDIO mode.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "doorkit/terminal_stream.h"

namespace quill {

// What the local terminal's locale expects: UTF-8 when it says so or when no locale is set,
// code page 437 for any other.
Charset LocalCharset();

// The stream that console output goes to.
TerminalStream& ConsoleStream();
// Makes console output go to another stream (the kit does this when it starts). callers_screen:
// the caller sees it, or may (ConsoleMayBeCallersScreen).
void ConsoleUse(TerminalStream* stream, bool callers_screen = false);
// Says whether the caller sees the console, or may: in door mode until the kit knows where the
// caller is, in LOCAL mode, and in STDIO mode where standard error is the caller's terminal too.
void ConsoleMayBeCallersScreen(bool callers_screen);
// Where the sysop's notes show: the console where it is the sysop's own; else standard error
// where that is a place of its own (not the console, not standard output); else nowhere.
TerminalStream* SysopNoteScreen();
// Whether two descriptors are the same file (the same terminal, pipe or socket).
bool SameOpenFile(int a, int b);

void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);
// Foreground colour 0-15; nothing is sent when it is already in force.
void ConsoleSetColor(int color);
void ConsoleClearScreen();
void ConsoleFlush();
// A line of the module's own, on the screen at once.
void ConsoleNote(std::string_view line);
// A typed line with the terminal's own echo and editing, at most max_length characters kept.
std::string ConsoleReadLine(size_t max_length);
// One key, without echo or Enter; 255 when there is no more input.
int ConsoleReadKey();
// True once a read has found the console's input at its end.
bool ConsoleInputEnded();
// Writes what was gathered, then waits.
void ConsolePause(Clock& clock, int milliseconds);

}  // namespace quill
