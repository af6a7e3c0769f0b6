// An Env on the system's clock and files whose notes go nowhere, and a console on it, for tests
// that need the seams but play no fault through them.
#pragma once

#include "base/env.h"
#include "doorkit/local_console.h"

namespace quill::testing {

struct SystemEnv {
  SystemClock Clock;
  SystemFiles Files;
  Env RunEnv{Clock, Files};
  Console LocalConsole{RunEnv};
};

}  // namespace quill::testing
