// The setup screen: run by hand with CONFIG, it registers the module in the host game's module
// list (3rdparty.dat) or removes it again. Local console only; the kit is not started.
#pragma once

#include <string>

namespace quill {

struct Console;

// Never returns; ends the program with exit code 0.
// program_dir: the executable's directory, which the registered command line names.
[[noreturn]] void SetupScreen(Console& console, const std::string& program_dir);

}  // namespace quill
