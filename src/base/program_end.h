// How the program ends. The planned end, the caller leaving, is the program body's return with
// the way out; every other end unwinds to RunProgram as a ProgramEnd, from wherever the run is.
// Either way RunProgram then runs the exit procedures that the run installed, each once and the
// last installed first, prints the standard run-time error report if one is still pending, and
// returns the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quill {

struct Env;
struct SignalSource;

// Where a run-time error happened: the failing call's address as the executable's file knows it
// (the address itself in the static release executable, at a fixed place; its offset in a
// position-independent image, as the sanitizer build's), split into its high and low 16 bits (so
// `addr2line -e QUILLABY 0xSSSSOOOO` names the line).
struct FaultLocation {
  uint16_t Segment;
  uint16_t Offset;
};

// Why a run ended, told where the end is raised, for the line each run leaves in the sysop's log.
enum class EndCause {
  kUnsaid,          // an end outside a caller's run (the command line, CONFIG)
  kLeftAtEntrance,  // the caller did not enter
  kLeftAtSquare,    // the caller left the market
  kLineDropped,     // a hang-up, a closed or broken connection, a signal that ends the process
  kTimeUsedUp,      // the caller's time in the door
  kInactive,        // no key within the inactivity limit
  kEjected,         // the sysop's eject key
  kSysopHungUp,     // the sysop's hang-up key
  kCtrlBreak,       // Ctrl-C at the local console, or SIGINT
  kRunTimeError,    // every end with a fault location
  kKitCannotStart,  // the node control file, the drop file or the line
  kFileMissing,     // player.dat or bank.dat
  kRefused,         // the player is in the market on another node
};

// Thrown to end the program; caught only by RunProgram (and by an exit procedure that hands its
// own end on, see ProgramEnding::Take).
struct ProgramEnd {
  int ExitCode;
  std::optional<FaultLocation> Fault;  // a run-time error's location
  EndCause Cause = EndCause::kUnsaid;
};

// How the program is ending, as the exit procedures see it.
struct ProgramEnding {
  int ExitCode = 0;
  // Set by a run-time error; cleared by whoever has reported it.
  std::optional<FaultLocation> Fault;
  // Kept after the fault is reported: kRunTimeError for every end that had one.
  EndCause Cause = EndCause::kUnsaid;

  // A later end replaces the exit code and the cause; a later run-time error the location.
  void Take(const ProgramEnd& end);
};

// The exit procedures of one run: a stack that RunProgram owns and empties once at the end.
class ExitProcedures {
 public:
  using Procedure = std::function<void(ProgramEnding&)>;

  // Runs at the program's end, before every procedure installed earlier.
  void Install(Procedure procedure);
  // The procedure installed last, taken off the stack; empty once none is left.
  Procedure TakeLast();

 private:
  std::vector<Procedure> stack_;
};

// Ends the program from wherever the run is, with an exit code and why.
[[noreturn]] void EndProgram(int exit_code, EndCause cause = EndCause::kUnsaid);

// The run-time error path: ends the program with a DOS error number as exit code, recording the
// code address of the failing operation. The cause, where there is one, says for the sysop what
// failed: the operation, the file and the operating system's reason; it goes to the sysop's
// notes (note_sink.h) with the fault location.
[[noreturn]] void RaiseRunTimeError(Env& env, int error_number, const void* fault_address,
                                    std::string_view cause = {});

// The program body. Its return is the planned end: exit code 0, for the cause it returns.
using ProgramBody = std::function<EndCause(ExitProcedures&)>;

// Runs the program body and everything that follows its end. Returns the process exit code.
// Whatever the body or an exit procedure throws ends the program: a ProgramEnd as it says, any
// other exception as a run-time error at location 0000:0000 (no code address is known), 203 for
// memory that could not be had (std::bad_alloc, std::length_error), 201 for another
// std::logic_error (a position or value out of range), 217 for anything else.
//
// signals: the run's (none in a test that has no signals). They are held while the exit
// procedures run, and a Ctrl-Break that came after the body's last wait still ends the run as
// one (255, where no run-time error is ending it).
int RunProgram(const ProgramBody& body, SignalSource* signals = nullptr);

// A body that returns nothing (a tool, a test of one step): its return is an end with no cause.
template <typename Body>
requires std::is_void_v<std::invoke_result_t<Body&, ExitProcedures&>>
int RunProgram(Body body, SignalSource* signals = nullptr) {
  return RunProgram(ProgramBody([&body](ExitProcedures& exits) {
                      body(exits);
                      return EndCause::kUnsaid;
                    }),
                    signals);
}

// The two hex words of a code address, relative to the start of the program image.
FaultLocation FaultLocationOf(const void* code_address);

}  // namespace quill
