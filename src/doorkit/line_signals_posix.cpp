#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"

namespace quill {
namespace {

volatile sig_atomic_t g_hang_up = 0, g_interrupt = 0, g_resized = 0;
int g_pipe[2] = {-1, -1};

void NoteSignal(int signal_number) {
  const int saved_errno = errno;
  switch (signal_number) {
    case SIGINT:
      g_interrupt = 1;
      break;
    case SIGWINCH:
      g_resized = 1;
      break;
    default:
      g_hang_up = 1;
      break;
  }
  const char byte = 0;
  // A full pipe already wakes the waits; the byte is not needed then.
  [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

void InstallHandlers() {
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigfillset(&action.sa_mask);
  // No SA_RESTART: a blocked call returns, and the wait around it sees the signal.
  action.sa_flags = 0;
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                            SIGPWR, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT, SIGWINCH}) {
    ::sigaction(signal_number, &action, nullptr);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    ::sigaction(signal_number, &action, nullptr);
  }
}

struct LineSignals {
  bool hang_up = false;    // the caller's line is gone, or the run is told to end
  bool interrupt = false;  // SIGINT: Ctrl-Break
  bool resized = false;    // SIGWINCH: the local terminal changed its size
};

// The signals that came since the last call.
LineSignals TakeLineSignals(bool woken) {
  char drain[64];
  while (woken && g_pipe[0] >= 0 && ::read(g_pipe[0], drain, sizeof drain) > 0) {
  }
  LineSignals taken;
  taken.hang_up = g_hang_up;
  taken.interrupt = g_interrupt;
  taken.resized = g_resized;
  // A signal between the reads and here is kept for the next call: only what was read is cleared.
  if (taken.hang_up) g_hang_up = 0;
  if (taken.interrupt) g_interrupt = 0;
  if (taken.resized) g_resized = 0;
  return taken;
}

}  // namespace

void InstallLineSignals(Line& line) {
  if (g_pipe[0] < 0) InstallHandlers();
  UseSignalWake(
      g_pipe[0], [](void* woken) { ActOnLineSignals(*static_cast<Line*>(woken)); }, &line);
}

void ActOnLineSignals(Line& line, bool woken) {
  if (SignalsAreHeld()) return;
  const LineSignals came = TakeLineSignals(woken);
  if (came.hang_up) LineDropped(line);
  if (came.interrupt) EndProgram(255);  // Ctrl-Break
  if (came.resized) ResizeStatusLine(line);
}

}  // namespace quill
