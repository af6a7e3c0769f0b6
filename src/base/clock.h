// The one clock that waits and timeouts read, so that tests can run them without sleeping.
#pragma once

#include <cstdint>

namespace quill {

struct Clock {
  int64_t (*NowMs)();       // monotonic milliseconds
  void (*SleepMs)(int ms);  // waits that long
};

// nullptr puts the real clock back.
void UseClock(const Clock* clock);
int64_t NowMs();
void SleepMs(int milliseconds);

}  // namespace quill
