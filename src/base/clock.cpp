#include "base/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include "base/signal_wait.h"

namespace quill {
namespace {

struct SystemClock final : Clock {
  int64_t NowMs() override {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }
  bool SleepMs(int milliseconds) override {
    if (const int wake = SignalWakeFd(); wake >= 0) {
      // A signal that came ends the sleep early: its descriptor is readable.
      pollfd woken{wake, POLLIN, 0};
      return ::poll(&woken, 1, milliseconds) != 0;
    }
    // Signals held, or none to watch: the sleep runs its length.
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    return false;
  }
};

SystemClock g_system_clock;
// The clock in force: every floor reads time through it, and a test puts its own in place.
Clock* g_clock = &g_system_clock;

}  // namespace

ClockInUse::ClockInUse(Clock& clock) : previous_(g_clock) { g_clock = &clock; }
ClockInUse::~ClockInUse() { g_clock = previous_; }

int64_t NowMs() { return g_clock->NowMs(); }
bool SleepMs(int milliseconds) { return g_clock->SleepMs(milliseconds); }

}  // namespace quill
