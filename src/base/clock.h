// The clock that waits and timeouts read, handed down in the run's Env (base/env.h), so that
// tests can run them without sleeping.
#pragma once

#include <cstdint>

namespace quill {

struct Clock {
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;  // monotonic milliseconds
  // Waits that long, or (the system clock) until wake_fd, where it is not -1, is readable: a
  // signal came (base/signal_wait.h). True when a signal may have cut it short.
  virtual bool SleepMs(int milliseconds, int wake_fd) = 0;
};

// The system's monotonic clock.
struct SystemClock final : Clock {
  int64_t NowMs() override;
  bool SleepMs(int milliseconds, int wake_fd) override;
};

}  // namespace quill
