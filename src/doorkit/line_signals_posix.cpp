#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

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
  // A full pipe already wakes the line; the byte is not needed then.
  [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void InstallLineSignals() {
  if (g_pipe[0] >= 0) return;
  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigfillset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a stalled caller returns, and the line sees the signal.
  action.sa_flags = 0;
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGWINCH}) {
    ::sigaction(signal_number, &action, nullptr);
  }
}

int LineSignalFd() { return g_pipe[0]; }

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

}  // namespace quill
