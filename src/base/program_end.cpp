// The program's end: one place that runs the exit procedures, whatever ended the run.
#include "base/program_end.h"

#include <elf.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "base/dos_error.h"
#include "base/env.h"
#include "base/note_sink.h"
#include "base/signal_wait.h"

// Provided by the linker: the first byte of the image, where its ELF header lies (the 32-bit
// form on a 32-bit machine).
using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
extern "C" const ElfHeader __executable_start;

namespace quill {
namespace {

// An exception carries no code address of its own.
constexpr FaultLocation kUnknownLocation{0, 0};

// Runs a step of the program; an end it makes becomes the program's. Any other exception is a
// run-time error too, so that the exit procedures still save the record and restore the terminal.
template <typename Step>
void Attempt(ProgramEnding& ending, Step step) {
  try {
    step();
  } catch (const ProgramEnd& end) {
    ending.Take(end);
  } catch (const std::bad_alloc&) {
    ending.Take({kHeapOverflow, kUnknownLocation});
  } catch (const std::length_error&) {
    // A size beyond any the heap could give.
    ending.Take({kHeapOverflow, kUnknownLocation});
  } catch (const std::logic_error&) {
    // A position or value outside what the operation takes.
    ending.Take({kRangeCheck, kUnknownLocation});
  } catch (...) {
    ending.Take({kUnhandledException, kUnknownLocation});
  }
}

}  // namespace

void ProgramEnding::Take(const ProgramEnd& end) {
  ExitCode = end.ExitCode;
  Cause = end.Fault ? EndCause::kRunTimeError : end.Cause;
  if (end.Fault) Fault = end.Fault;
}

void ExitProcedures::Install(Procedure procedure) { stack_.push_back(std::move(procedure)); }

ExitProcedures::Procedure ExitProcedures::TakeLast() {
  if (stack_.empty()) return {};
  Procedure last = std::move(stack_.back());
  stack_.pop_back();
  return last;
}

void EndProgram(int exit_code, EndCause cause) { throw ProgramEnd{exit_code, std::nullopt, cause}; }

FaultLocation FaultLocationOf(const void* code_address) {
  // The address as the executable's file knows it, which is what addr2line takes: the offset
  // into a position-independent image, the address itself in one linked to a fixed place (the
  // static release build).
  const auto image = reinterpret_cast<uintptr_t>(&__executable_start);
  const bool fixed = __executable_start.e_type == ET_EXEC;
  const auto offset =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code_address) - (fixed ? 0 : image));
  return {static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset & 0xFFFF)};
}

void RaiseRunTimeError(Env& env, int error_number, const void* fault_address,
                       std::string_view cause) {
  // A return address: the call just before it is the failing operation's line. In 32-bit ARM's
  // Thumb code the address's lowest bit only marks the instruction set; with it the byte before
  // would be the next instruction's, a line after the call.
  auto address = reinterpret_cast<uintptr_t>(fault_address);
#if defined(__thumb__)
  address &= ~uintptr_t{1};
#endif
  const FaultLocation fault =
      FaultLocationOf(reinterpret_cast<const void*>(address == 0 ? 0 : address - 1));
  // The address as the standard report and ERROR.LOG give it, then what failed.
  char head[64];
  std::snprintf(head, sizeof head, "Run-time error %d at %04X:%04X", error_number, fault.Segment,
                fault.Offset);
  NoteForSysop(env,
               cause.empty() ? std::string(head) : std::string(head) + ": " + std::string(cause));
  throw ProgramEnd{error_number, fault};
}

int RunProgram(const ProgramBody& body, SignalSource* signals) {
  ProgramEnding ending;
  ExitProcedures exits;
  // A body that returns has ended as planned: the exit code stays 0.
  Attempt(ending, [&] { ending.Cause = body(exits); });
  SignalSource none;
  SignalSource& run_signals = signals ? *signals : none;
  // Ctrl-Break in the last moments, after the body's last wait, still ends the run as one.
  if (!ending.Fault && TakeSignals(run_signals, true).Interrupt) {
    ending.Take({255, std::nullopt, EndCause::kCtrlBreak});
  }
  // The exit procedures run whole: a signal that comes meanwhile ends nothing more.
  const SignalsHeld held(run_signals);
  while (const ExitProcedures::Procedure procedure = exits.TakeLast()) {
    // An exit procedure that ends the program hands on its code; the others still run.
    Attempt(ending, [&] { procedure(ending); });
  }
  if (ending.Fault) {
    std::fprintf(stderr, "Runtime error %d at %04X:%04X.\n", ending.ExitCode, ending.Fault->Segment,
                 ending.Fault->Offset);
  }
  return ending.ExitCode & 0xFF;
}

}  // namespace quill
