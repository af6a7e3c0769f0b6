/*
 * Turns a run's signals into reads of one descriptor and provides the pauses that watch it. A wait
 * passes its wake-up to ActOnSignals, which calls the act in place; EndOnSignals, the first one
 * set, fetches what came through TakeSignals and may end the program. Held and LookDue in the
 * shared SignalSource put this off while signals are held.
 */
#include "base/signal_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "base/clock.h"
#include "base/program_end.h"

namespace quill {
namespace {

// Before a line is open there is no notice to give: the run ends.
void EndOnSignals(void* signals, bool woken) {
  const RunSignals came = TakeSignals(*static_cast<SignalSource*>(signals), woken);
  // Tested first, so that a Ctrl-Break and a hang-up read together end the run with 255.
  if (came.Interrupt) EndProgram(255, EndCause::kCtrlBreak);
  if (came.HangUp) EndProgram(0, EndCause::kLineDropped);
}

sigset_t RunSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                            SIGPWR, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT, SIGWINCH}) {
    sigaddset(&set, signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

bool TakeRunSignals(SignalSource& signals) {
  if (signals.Fd >= 0) return true;
  sigset_t read = RunSignalSet();
  int fd = ::signalfd(-1, &read, SFD_NONBLOCK | SFD_CLOEXEC);
  const bool above_standard = fd > STDERR_FILENO;
  if (fd >= 0 && !above_standard) {
    // Gives the lowest free descriptor from 3 up; where that fails, fd becomes -1 and counts as
    // none.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = moved;
  }
  sigset_t blocked = read;
  // With no descriptor to read them from, blocked signals would stay pending and never end the
  // run.
  if (fd < 0) sigemptyset(&blocked);
  sigaddset(&blocked, SIGPIPE);
  sigaddset(&blocked, SIGXFSZ);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  signals.Fd = fd;
  signals.Act = EndOnSignals;
  signals.Context = &signals;
  return above_standard;
}

int SignalWakeFd(const SignalSource& signals) { return signals.Held == 0 ? signals.Fd : -1; }

void ActOnSignals(SignalSource& signals, bool woken) {
  if (signals.Act != nullptr && signals.Held == 0) signals.Act(signals.Context, woken);
}

RunSignals TakeSignals(SignalSource& signals, bool woken) {
  RunSignals came;
  if (signals.Held > 0 || !(woken || signals.LookDue) || signals.Fd < 0) return came;
  signals.LookDue = false;
  // A flood of one signal is one pending signal, and a flood of real-time ones is read in a few
  // calls: each read takes what it can hold.
  signalfd_siginfo taken[16];
  for (;;) {
    const ssize_t n = ::read(signals.Fd, taken, sizeof taken);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (size_t i = 0; i < static_cast<size_t>(n) / sizeof taken[0]; ++i) {
      switch (taken[i].ssi_signo) {
        case SIGINT:
          came.Interrupt = true;
          break;
        case SIGWINCH:
          came.Resized = true;
          break;
        default:
          came.HangUp = true;
          break;
      }
    }
    // Fewer than 16 records means the descriptor was drained; a full buffer may have left some
    // behind, so the loop reads again.
    if (static_cast<size_t>(n) < sizeof taken) break;
  }
  return came;
}

void PauseMs(Clock& clock, SignalSource& signals, int milliseconds) {
  // Widened before multiplying: 3,000,000 ms is 3,000,000,000 us, too much for a 32-bit int.
  PauseUntilUs(clock, signals, clock.NowUs() + int64_t{milliseconds} * 1000);
}

void PauseUntilUs(Clock& clock, SignalSource& signals, int64_t end_us) {
  // A signal that came before the pause shows in the first sleep's descriptor.
  ActOnSignals(signals, false);
  for (;;) {
    // Worked out afresh each round: a signal may cut a sleep short, and if its act returns, only
    // the rest is slept.
    const int64_t left = end_us - clock.NowUs();
    if (left <= 0) return;
    ActOnSignals(signals, clock.SleepUs(left, SignalWakeFd(signals)));
  }
}

SignalsHeld::SignalsHeld(SignalSource& signals) : signals_(signals) { ++signals_.Held; }
SignalsHeld::~SignalsHeld() {
  // Only the last holder to go marks the look: waits watched -1 meanwhile, so no wake-up told of
  // signals that came.
  if (--signals_.Held == 0) signals_.LookDue = true;
}

}  // namespace quill
