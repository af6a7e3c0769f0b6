// The signals that concern a run, and the waits outside the line's own (lock polls, pauses),
// which a signal that ends the run cuts short.
//
// Every catchable signal whose default would end the process ends the run through the exit
// procedures instead: SIGINT as Ctrl-Break, the others (SIGHUP, SIGTERM, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGXCPU, SIGPWR, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT and the real-time
// signals) as a dropped line; SIGWINCH redraws the status line. The signals of a fault in the
// program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default.
//
// No handler takes them: they are blocked once, for the whole process, and read from one
// descriptor (a signalfd) that every wait watches, so that a signal is acted on by a wait (the
// line's, the lock polls, the pauses) and never while signals are held (the exit procedures, a
// save). SIGPIPE and SIGXFSZ are blocked as well and never read, so that a write to a line that
// is gone or past the file size limit fails with EPIPE or EFBIG (a dropped line, disk write
// error 101) instead of ending the process. A blocked signal stays blocked in a program started
// by exec, which the module never does.
#pragma once

#include <cstdint>

namespace quill {

struct Clock;

// What the signals that came ask of the run.
struct RunSignals {
  bool HangUp = false;     // the caller's line is gone, or the run is told to end
  bool Interrupt = false;  // SIGINT: Ctrl-Break
  bool Resized = false;    // SIGWINCH: the local terminal changed its size
};

// Where a run's signals come from and what the waits do with them; one in the run's Env.
struct SignalSource {
  int Fd = -1;  // the signal descriptor the waits watch; -1: none
  // What acting on the signals means; it may end the program. `woken`: the descriptor was seen
  // readable (or the wait may otherwise have been cut short by a signal); without it nothing is
  // read but the look that is due after signals were held. None: nothing is done.
  void (*Act)(void* context, bool woken) = nullptr;
  void* Context = nullptr;
  int Held = 0;          // SignalsHeld alive
  bool LookDue = false;  // signals were held: the next look reads the descriptor
};

// Blocks the run's signals and opens the descriptor they are read from, once (later calls do
// nothing). Until another act is set, a wait ends the program for a signal that came: 255 for
// Ctrl-Break, 0 for the others. Where no descriptor can be had, only SIGPIPE and SIGXFSZ are
// blocked and the others keep their default.
//
// Returns false where a standard descriptor (0 to 2) may be closed: the descriptor opened is the
// lowest free one, so one above 2 tells that all three are open (it is moved above 2 where it
// was not).
bool TakeRunSignals(SignalSource& signals);

// The descriptor a wait watches: -1 where there is none or signals are held.
int SignalWakeFd(const SignalSource& signals);
// Acts on the signals that came, as a wait does; may end the program. For a wait that watches
// SignalWakeFd itself.
void ActOnSignals(SignalSource& signals, bool woken);
// The signals that came since the last call, read from the descriptor when `woken` or a look is
// due; none while signals are held.
RunSignals TakeSignals(SignalSource& signals, bool woken);

// Waits that long on the clock. A signal that came before or during the wait is acted on, which
// may end the program, unless signals are held.
void PauseMs(Clock& clock, SignalSource& signals, int milliseconds);
// As PauseMs, until the clock reads end_us (at once where it does already).
void PauseUntilUs(Clock& clock, SignalSource& signals, int64_t end_us);

// While one lives, signals are noted but not acted on: a save runs whole, and a signal that came
// meanwhile is acted on at the next wait or key after it.
class SignalsHeld {
 public:
  explicit SignalsHeld(SignalSource& signals);
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  SignalSource& signals_;
};

}  // namespace quill
