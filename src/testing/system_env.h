// An Env on the system's clock and files whose notes go nowhere, for tests that need the seams
// but play no fault through them.
#pragma once

#include "base/env.h"
#include "doorkit/local_console.h"

namespace quill::testing {

struct SystemEnv {
  SystemClock clock;
  SystemFiles files;
  Console console;
  Env env{clock, files, &console};
};

}  // namespace quill::testing
