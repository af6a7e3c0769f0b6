// The clock that waits and timeouts read, handed down in the run's Env (base/env.h), so that
// tests can run them without sleeping.
#pragma once

#include <cstdint>

namespace quill {

struct Clock {
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;  // monotonic milliseconds
  // Waits that long (the system clock: or until a signal comes, see base/signal_wait.h); true
  // when a signal may have cut it short.
  virtual bool SleepMs(int milliseconds) = 0;
};

// The system's monotonic clock.
struct SystemClock final : Clock {
  int64_t NowMs() override;
  bool SleepMs(int milliseconds) override;
};

}  // namespace quill
