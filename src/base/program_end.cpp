// The program's end: one place that runs the exit procedures, whatever ended the run.
#include "base/program_end.h"

#include <cstdio>

extern "C" char __executable_start;  // provided by the linker: the first byte of the image

namespace quill {

int ExitCode = 0;
std::optional<FaultLocation> ErrorAddr;
ExitProcedure ExitProc = nullptr;

void EndProgram(int exit_code) { throw ProgramEnd{exit_code}; }

FaultLocation FaultLocationOf(const void* code_address) {
  const auto offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code_address) -
                                            reinterpret_cast<uintptr_t>(&__executable_start));
  return {static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset & 0xFFFF)};
}

void RaiseRunTimeError(int error_number, const void* fault_address) {
  ErrorAddr = FaultLocationOf(fault_address);
  throw ProgramEnd{error_number};
}

int RunProgram(void (*body)(int, char**), int argc, char** argv) {
  ExitCode = 0;
  ErrorAddr.reset();
  try {
    body(argc, argv);
  } catch (const ProgramEnd& end) {
    ExitCode = end.exit_code;
  }
  while (ExitProc != nullptr) {
    const ExitProcedure procedure = ExitProc;
    ExitProc = nullptr;
    try {
      procedure();
    } catch (const ProgramEnd& end) {
      ExitCode = end.exit_code;  // an exit procedure that ends the program hands on its code
    }
  }
  if (ErrorAddr) {
    std::fprintf(stderr, "Runtime error %d at %04X:%04X.\n", ExitCode, ErrorAddr->segment,
                 ErrorAddr->offset);
    ErrorAddr.reset();
  }
  return ExitCode & 0xFF;
}

}  // namespace quill
