// The waits outside the line's own (lock polls, pauses), which a signal that ends the run cuts
// short. The door kit's line installs the descriptor that its signal handlers make readable and
// what acting on a signal means; the system clock's sleep wakes when the descriptor is readable.
#pragma once

namespace quill {

struct Clock;

// fd -1: nothing to watch. act may end the program.
void UseSignalWake(int fd, void (*act)(void* context), void* context);
// The descriptor the system clock's sleep watches: -1 where there is none or signals are held.
int SignalWakeFd();

// Waits that long on the clock. A signal that came before or during the wait is acted
// on, which may end the program, unless signals are held.
void PauseMs(Clock& clock, int milliseconds);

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
