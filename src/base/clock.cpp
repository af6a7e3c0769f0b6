#include "base/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace quill {

int64_t SystemClock::NowMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

bool SystemClock::SleepMs(int milliseconds, int wake_fd) {
  if (wake_fd >= 0) {
    // A signal that came ends the sleep early: its descriptor is readable.
    pollfd woken{wake_fd, POLLIN, 0};
    return ::poll(&woken, 1, milliseconds) != 0;
  }
  // Signals held, or none to watch: the sleep runs its length.
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace quill
