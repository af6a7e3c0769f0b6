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

// Set once at the start; reached from the waits of every floor.
int g_signal_fd = -1;
int g_wake_fd = -1;
void (*g_act)(void*, bool) = nullptr;
void* g_act_context = nullptr;
int g_held = 0;
// Signals held meanwhile may have come: the next look reads the descriptor.
bool g_look_due = false;

// Before a line is open there is no notice to give: the run ends.
void EndOnSignals(void*, bool woken) {
  const RunSignals came = TakeSignals(woken);
  if (came.interrupt) EndProgram(255);  // Ctrl-Break
  if (came.hang_up) EndProgram(0);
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

bool TakeRunSignals() {
  if (g_signal_fd >= 0) return true;
  sigset_t read = RunSignalSet();
  int fd = ::signalfd(-1, &read, SFD_NONBLOCK | SFD_CLOEXEC);
  bool above_standard = fd > STDERR_FILENO;
  if (fd >= 0 && !above_standard) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = moved;
  }
  sigset_t blocked = read;
  if (fd < 0) sigemptyset(&blocked);
  sigaddset(&blocked, SIGPIPE);
  sigaddset(&blocked, SIGXFSZ);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  g_signal_fd = fd;
  UseSignalWake(fd, EndOnSignals, nullptr);
  return above_standard;
}

int RunSignalFd() { return g_signal_fd; }

void UseSignalWake(int fd, void (*act)(void*, bool), void* context) {
  g_wake_fd = fd;
  g_act = act;
  g_act_context = context;
}

void ActOnSignals(bool woken) {
  if (g_act != nullptr && g_held == 0) g_act(g_act_context, woken);
}

int SignalWakeFd() { return g_held == 0 ? g_wake_fd : -1; }

RunSignals TakeSignals(bool woken) {
  RunSignals came;
  if (g_held > 0 || !(woken || g_look_due) || g_signal_fd < 0) return came;
  g_look_due = false;
  // A flood of one signal is one pending signal, and a flood of real-time ones is read in a few
  // calls: each read takes what it can hold.
  signalfd_siginfo taken[16];
  for (;;) {
    const ssize_t n = ::read(g_signal_fd, taken, sizeof taken);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (size_t i = 0; i < static_cast<size_t>(n) / sizeof taken[0]; ++i) {
      switch (taken[i].ssi_signo) {
        case SIGINT:
          came.interrupt = true;
          break;
        case SIGWINCH:
          came.resized = true;
          break;
        default:
          came.hang_up = true;
          break;
      }
    }
    if (static_cast<size_t>(n) < sizeof taken) break;
  }
  return came;
}

void PauseMs(Clock& clock, int milliseconds) {
  const int64_t end = clock.NowMs() + milliseconds;
  // A signal that came before the pause shows in the first sleep's descriptor.
  ActOnSignals(false);
  for (;;) {
    const int64_t left = end - clock.NowMs();
    if (left <= 0) return;
    ActOnSignals(clock.SleepMs(static_cast<int>(left)));
  }
}

SignalsHeld::SignalsHeld() { ++g_held; }
SignalsHeld::~SignalsHeld() {
  if (--g_held == 0) g_look_due = true;
}
bool SignalsAreHeld() { return g_held > 0; }

}  // namespace quill
