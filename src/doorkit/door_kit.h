// The door kit: all traffic with the caller, mirrored on the local screen. The module calls the
// operations below and nothing else; they run on a backend, the real line (LOCAL, STDIO, SOCKET)
// or a scripted one in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/env.h"
#include "base/program_end.h"
#include "doorkit/control_file.h"

namespace quill {

struct DoorBackend;

struct Console;

// The kit of one run: the front's state, on the run's console (and through it the run's seams)
// and its backend, which both outlive it.
struct Kit {
  Kit(Console& screen, DoorBackend& backend);
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Env& Environment;
  Console& Screen;       // the local screen, where the kit says why it cannot start
  DoorBackend& Backend;  // the real line in production, a scripted door in tests
  KitSettings Settings;  // the control file's, then the module's own
  int Color = -1;        // the colour in force, -1 before the first
};

// Reads the control file (its name in any case: base/file_case.h), opens the line on the kit's
// backend and installs the kit's end step (the backend's End) among the exit procedures. A control
// file that cannot be read, or a line that cannot be opened, is said on the local console; the
// program then ends with exit code 0 after 3 seconds.
void KitStart(Kit& kit, std::string control_file_path, ExitProcedures& exits);
// Interpretation of ANSI sequences, form feeds and tabs in the mirror on the local screen.
void KitSetLocalAnsi(Kit& kit, bool on);
void KitSetStatusColors(Kit& kit, int foreground, int background);
// Only tested for being non-empty: then the caller gets a notice when the time runs out.
void KitSetTimeoutText(Kit& kit, std::string_view text);
// Shown centred in the status line (at most 60 characters), then " - Node " and the node.
void KitSetProgramName(Kit& kit, std::string_view name);

// Erases the caller's screen and the local one.
void KitClearScreen(Kit& kit);
// Text to the caller and the local screen, without line end.
void KitWrite(Kit& kit, std::string_view text);
// As KitWrite, then CR LF. Never pauses.
void KitWriteLine(Kit& kit, std::string_view text);
// Foreground of later text: 0-15 the PC colours, 16-31 the same blinking; 32 and above, or the
// colour in force, change nothing.
void KitSetColor(Kit& kit, int color);
// Waits without limit for one key from the caller or the local keyboard; no echo; never 0, 1
// or 14. A dropped line, the time used up or the sysop's eject ends the program (exit code 0).
char KitReadKey(Kit& kit);
// A line typed with echo and backspace, ended by Enter, then a line end; read as a 32-bit
// number (leading blanks, a sign, a "$" hex prefix); other text gives 0. The low 16 bits.
int16_t KitReadNumber(Kit& kit);
// As KitReadNumber, all 32 bits.
int32_t KitReadLongNumber(Kit& kit);

// Hands what was written to the line, then waits.
void KitPause(Kit& kit, int milliseconds);

// The typed line's number as the two number reads see it.
int32_t TypedNumber(std::string_view line);

// What a backend does: the real line, or a scripted door in tests. The kit's front keeps the
// colour in force and the key rules; a backend only moves text, colours and keys.
struct DoorBackend {
  virtual ~DoorBackend() = default;
  virtual void Open(const KitSettings& settings) = 0;
  virtual void ClearScreen() = 0;
  virtual void Write(std::string_view text) = 0;
  virtual void LineEnd() = 0;
  virtual void SetColor(int color) = 0;
  virtual char ReadKey() = 0;  // may end the program
  // Echoes what is typed, ends with a line end; may end the program.
  virtual std::string ReadLine() = 0;
  virtual void SetStatus(const KitSettings& settings) = 0;  // the status line's settings changed
  virtual void Flush() = 0;                                 // hands what was written to the line
  virtual void End() = 0;  // releases the line, restores the terminal
};

// The real line (LOCAL, STDIO, SOCKET), on the console's seams; it takes the console over while
// it is open. The process has one at a time.
std::unique_ptr<DoorBackend> NewRealLine(Console& console);

}  // namespace quill
