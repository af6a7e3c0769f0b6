// The clock that waits and timeouts read, handed down in the run's Env (base/env.h), so that
// tests can run them without sleeping. It keeps microseconds, so that a wait that keeps a beat
// (the lock files' polls) makes up a late wake-up of less than a millisecond at its next one.
#pragma once

#include <cstdint>

namespace quill {

struct Clock {
  virtual ~Clock() = default;
  virtual int64_t NowUs() = 0;  // monotonic microseconds
  // Waits that long, or (the system clock) until wake_fd, where it is not -1, is readable: a
  // signal came (base/signal_wait.h). True when a signal may have cut it short.
  virtual bool SleepUs(int64_t microseconds, int wake_fd) = 0;

  int64_t NowMs() { return NowUs() / 1000; }
  bool SleepMs(int milliseconds, int wake_fd) {
    return SleepUs(int64_t{milliseconds} * 1000, wake_fd);
  }
};

// The system's monotonic clock. Its waits end on time, a few tens of microseconds late at most
// on an idle machine: each stops short of its end and sleeps the rest.
struct SystemClock final : Clock {
  int64_t NowUs() override;
  bool SleepUs(int64_t microseconds, int wake_fd) override;

 private:
  bool least_timer_slack_ = false;  // the thread's timer slack taken down to its least
};

}  // namespace quill
