#include "base/clock.h"

#include <time.h>

#include <cerrno>

namespace quill {
namespace {

int64_t RealNowMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void RealSleepMs(int milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

constexpr Clock kRealClock{RealNowMs, RealSleepMs};
const Clock* g_clock = &kRealClock;

}  // namespace

void UseClock(const Clock* clock) { g_clock = clock ? clock : &kRealClock; }
int64_t NowMs() { return g_clock->NowMs(); }
void SleepMs(int milliseconds) { g_clock->SleepMs(milliseconds); }

}  // namespace quill
