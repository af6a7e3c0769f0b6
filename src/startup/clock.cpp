/*
 * Serves time and waiting through one replaceable clock, and lets a signal cut a real sleep short
 * through the installed descriptor. PauseMs ties the parts together: it acts on signals, measures
 * what is left and sleeps again until its end is reached.
 */
#include "startup/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace quill {
namespace {

int g_wake_fd = -1;
void (*g_act)() = nullptr;
int g_held = 0;

int64_t RealNowMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void RealSleepMs(int milliseconds) {
  // While signals are held nobody acts on them, so a byte left in the pipe would make each poll
  // return at once and PauseMs spin.
  if (g_wake_fd >= 0 && g_held == 0) {
    // A signal's byte in the pipe ends the sleep early.
    pollfd wake{g_wake_fd, POLLIN, 0};
    ::poll(&wake, 1, milliseconds);
    return;
  }
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in wait, so the retry sleeps only the rest.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

constexpr Clock kRealClock{RealNowMs, RealSleepMs};
const Clock* g_clock = &kRealClock;

void ActOnSignals() {
  if (g_act != nullptr && g_held == 0) g_act();
}

}  // namespace

void UseClock(const Clock* clock) { g_clock = clock ? clock : &kRealClock; }
int64_t NowMs() { return g_clock->NowMs(); }
void SleepMs(int milliseconds) { g_clock->SleepMs(milliseconds); }

void UseSignalWake(int fd, void (*act)()) {
  g_wake_fd = fd;
  g_act = act;
}

void PauseMs(int milliseconds) {
  // The fixed end keeps early wake-ups from stretching the pause: woken after 30 of 100 ms, it
  // sleeps 70 more.
  const int64_t end = NowMs() + milliseconds;
  for (;;) {
    ActOnSignals();
    const int64_t left = end - NowMs();
    if (left <= 0) return;
    SleepMs(static_cast<int>(left));
  }
}

// A count rather than a flag, so that an inner holder's end does not release an outer one.
SignalsHeld::SignalsHeld() { ++g_held; }
SignalsHeld::~SignalsHeld() { --g_held; }
bool SignalsAreHeld() { return g_held > 0; }

}  // namespace quill
