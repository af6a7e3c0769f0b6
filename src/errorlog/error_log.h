// ERROR.LOG: the entry that the end of a door-mode run leaves after a run-time error or with a
// nonzero exit code, shown on the local console too.
#pragma once

#include <cstdint>
#include <string>

#include "base/program_end.h"

namespace quill {

struct Console;

// Writes the entry for how the program is ending and clears the ending's fault location.
void WriteErrorLog(Console& console, ProgramEnding& ending);

std::string ErrorDescription(int exit_code);
std::string ExitReasonText(int exit_code);
std::string HexWord(uint16_t value);

}  // namespace quill
