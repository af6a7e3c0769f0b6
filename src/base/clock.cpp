#include "base/clock.h"

#include <poll.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace quill {
namespace {

// How far short of its end a sleep stops, so that it wakes before the end and the next, shorter
// one ends it on time: a 64th of what is left and 50 us. A long sleep ends late by the kernel's
// slack (a poll's timer may fire a thousandth of its length late) and by the wake-up of a
// processor that idled all along (0.1 to 0.2 ms on a virtual machine); a short one, which leaves
// the processor in a light idle state, wakes within some 20 us. A 200 ms wait takes three sleeps:
// 196.8 ms, about 3 ms, and the last few tens of microseconds.
constexpr int64_t kMarginShareOfLeft = 64;
constexpr int64_t kShortWakeUpUs = 50;

// One timed wait. True where wake_fd became readable.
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
  // The kernel lets a thread's timer fire up to its timer slack late, 50 us by default, which
  // the last short sleep would add to the end: the waits take the least, once (the module runs
  // one thread).
  if (!least_timer_slack_) {
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    least_timer_slack_ = true;
  }
  const int64_t end = NowUs() + microseconds;
  for (int64_t left = microseconds; left > 0; left = end - NowUs()) {
    const int64_t margin = left / kMarginShareOfLeft + kShortWakeUpUs;
    if (SleepOnce(left > 2 * margin ? left - margin : left, wake_fd)) return true;
  }
  return false;
}

}  // namespace quill
