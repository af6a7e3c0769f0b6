// SaveOnExit: the exit procedure of door mode. Whatever ends the run once it is installed, it
// writes the caller's record back into player.dat under the file's lock (with the bank record,
// where that changed since bank.dat was written), then the error log, also after a save that
// failed; the kit's end step, installed before it, runs after it.
#pragma once

#include "base/program_end.h"

namespace quill {

struct Console;
struct Run;

// Installs SaveOnExit for the run among the exit procedures; it speaks on the console.
void InstallSaveOnExit(Run& run, Console& console, ExitProcedures& exits);

}  // namespace quill
