// The module's entry: tells the three ways of starting apart by the command line.
//
//   QUILLABY                    a short usage message on the local console
//   QUILLABY CONFIG             the setup screen (any case)
//   QUILLABY <node> <hostdir>/  door mode, as the host game starts it
#pragma once

#include <string>

namespace quill {

void StartUp(int argc, char** argv);

// Door mode, from the node number and the host directory on (ProgramDir is already set):
// the node information, the kit, SaveOnExit, the records, then the entrance.
[[noreturn]] void DoorMode(const char* node, const char* host_dir);

// The directory of the executable's real path, without a trailing '/'.
std::string ExecutableDirectory();

}  // namespace quill
