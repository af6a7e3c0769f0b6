#include "base/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace quill {
namespace {

// What the kernel may add to a timed wait of a thread of ordinary priority: the timer slack.
constexpr int64_t kTimerSlackUs = 50;

// One timed wait, which the kernel may end late by its slack: a poll by a thousandth of its
// length besides, a sleep by the timer slack alone. True where wake_fd became readable.
bool SleepOnce(int64_t microseconds, int wake_fd) {
  timespec wait{static_cast<time_t>(microseconds / 1000000),
                static_cast<long>(microseconds % 1000000) * 1000};
  if (wake_fd >= 0) {
    // A signal that came ends the sleep early: its descriptor is readable. The signals are
    // blocked all along and read from that descriptor, so no mask is handed in.
    pollfd woken{wake_fd, POLLIN, 0};
    return ::ppoll(&woken, 1, &wait, nullptr) != 0;
  }
  // Signals held, or none to watch: the sleep runs its length.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace

int64_t SystemClock::NowUs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

bool SystemClock::SleepUs(int64_t microseconds, int wake_fd) {
  // Slept whole, a 200 ms pause would end up to 0.25 ms late: the wait first stops short of its
  // end by the slack it may be given, then sleeps the little that is left, which ends late by
  // the timer slack of so short a wait at most.
  const int64_t end = NowUs() + microseconds;
  for (int64_t left = microseconds; left > 0; left = end - NowUs()) {
    const int64_t slack = left / 1000 + kTimerSlackUs;
    if (SleepOnce(left > 2 * slack ? left - slack : left, wake_fd)) return true;
  }
  return false;
}

}  // namespace quill
