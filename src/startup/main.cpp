// The program is the module's library plus this hand-over to start-up.
#include "base/program_end.h"
#include "startup/startup.h"

int main(int argc, char** argv) { return quill::RunProgram(quill::StartUp, argc, argv); }
