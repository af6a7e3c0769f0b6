// The program is the module's library plus this hand-over to start-up.
#include "startup/startup.h"

int main(int argc, char** argv) { return quill::StartUp(argc, argv); }
