// How the program ends. Every end, planned or not, unwinds to main as a ProgramEnd; main then
// runs the chain of exit procedures (the kit's end step, the module's SaveOnExit) exactly once,
// prints the standard run-time error report if one is still pending, and leaves with ExitCode.
#pragma once

#include <cstdint>
#include <optional>

namespace quill {

// Thrown to end the program; caught only by RunProgram.
struct ProgramEnd {
  int exit_code;
};

// Where a run-time error happened: the failing call's offset within the program image, split into
// its high and low 16 bits (so `addr2line -e QUILLABY 0xSSSSOOOO` names the line).
struct FaultLocation {
  uint16_t segment;
  uint16_t offset;
};

// The exit code the program ends with; set when the program's end begins.
extern int ExitCode;

// Set by a run-time error; cleared by whoever has reported it.
extern std::optional<FaultLocation> ErrorAddr;

// The installed exit procedure. An exit procedure that installs another keeps the previous one
// and hands over to it when done; RunProgram clears ExitProc before calling it, so each runs once.
using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;

// Ends the program with an exit code (0 for every planned end).
[[noreturn]] void EndProgram(int exit_code);

// The run-time error path: ends the program with a DOS error number as exit code, recording the
// code address of the failing operation.
[[noreturn]] void RaiseRunTimeError(int error_number, const void* fault_address);

// Runs the program body and everything that follows its end. Returns the process exit code.
int RunProgram(void (*body)(int argc, char** argv), int argc, char** argv);

// The two hex words of a code address, relative to the start of the program image.
FaultLocation FaultLocationOf(const void* code_address);

}  // namespace quill
