// The module's entry: tells the ways of starting apart by the command line.
//
//   QUILLABY                    a short usage message on the local console
//   QUILLABY CONFIG             the setup screen (any case)
//   QUILLABY CHECK <node> <hostdir>/  what a run of the node would read and write, checked
//                               without writing (startup/node_check.h); any case
//   QUILLABY <node> <hostdir>/  door mode, as the host game starts it; <node> in digits
//   QUILLABY --help, -h         the command lines on standard output, exit code 0
//   QUILLABY --version          the version on standard output, exit code 0
// Any other first word gets the command lines on standard error and kUsageExitCode; like
// --help and --version, it opens no file.
#pragma once

#include <string>
#include <string_view>

#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "hostfiles/run.h"

namespace quill {

// A first word that is neither a node number nor CONFIG nor an option.
inline constexpr int kUsageExitCode = 2;

// The whole program, from the command line to its end; returns the exit code.
int StartUp(int argc, char** argv);

// Door mode on the run's Env, its kit started on the Env's backend, from the node number and the
// host directory on (the run's ProgramDir is already set): the run's line in the sysop log at
// its end, the node information, the kit, SaveOnExit, the records, then the entrance. Returns
// the way the caller left, the run's planned end; every other end is thrown.
[[nodiscard]] EndCause DoorMode(Run& run, Kit& kit, ExitProcedures& exits, std::string_view node,
                                std::string_view host_dir);

}  // namespace quill
