// Placeholder until setup lands.
#include "setup/setup_screen.h"

#include "startup/program_end.h"

namespace quill {

void SetupScreen() { EndProgram(0); }

}  // namespace quill
