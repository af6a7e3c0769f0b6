// The one clock that waits and timeouts read, so that tests can run them without sleeping; and
// the waits outside the line's own (lock polls, pauses), which a signal cuts short.
#pragma once

#include <cstdint>

namespace quill {

struct Clock {
  int64_t (*NowMs)();       // monotonic milliseconds
  void (*SleepMs)(int ms);  // waits that long, or less where a signal came
};

// nullptr puts the real clock back.
void UseClock(const Clock* clock);
int64_t NowMs();
void SleepMs(int milliseconds);

// The line installs the descriptor that its signal handlers make readable, and what acting on
// the signals that came means (which may end the program). The real clock's sleep wakes when
// the descriptor becomes readable.
void UseSignalWake(int fd, void (*act)());
// Waits that long on the clock. A signal that came before or during the wait is acted on, which
// may end the program, unless signals are held.
void PauseMs(int milliseconds);

// While one lives, signals are noted but not acted on: a save runs whole, and a signal that came
// meanwhile is acted on at the next wait after it.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};
bool SignalsAreHeld();

}  // namespace quill
