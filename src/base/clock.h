// The one clock that waits and timeouts read, so that tests can run them without sleeping.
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

// While it lives, NowMs and SleepMs read the clock it was given; then the one before comes back.
class ClockInUse {
 public:
  explicit ClockInUse(Clock& clock);
  ~ClockInUse();
  ClockInUse(const ClockInUse&) = delete;
  ClockInUse& operator=(const ClockInUse&) = delete;

 private:
  Clock* previous_;
};

int64_t NowMs();
bool SleepMs(int milliseconds);

}  // namespace quill
