// The signals a child of the test helpers starts with: those a BBS gives a door it starts. The
// test process may have ignored, caught or blocked any of them, and an ignored signal and the
// mask survive exec (a forked copy that runs a function keeps caught ones too): a child could
// then pass only because the test process ignored SIGPIPE for it.
#pragma once

#include <signal.h>

namespace quill::testing {

// Every signal back to its default, none blocked; only a handler that reports a fault (the
// sanitizers') stays in a forked copy, as it ends the process all the same. Only
// async-signal-safe calls: for the child between fork and exec.
inline void GiveChildDefaultSignals() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction now = {};
    if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_DFL) continue;
    const bool fault = signal_number == SIGSEGV || signal_number == SIGBUS ||
                       signal_number == SIGFPE || signal_number == SIGILL ||
                       signal_number == SIGABRT || signal_number == SIGTRAP;
    if (fault && now.sa_handler != SIG_IGN) continue;
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    ::sigaction(signal_number, &by_default, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace quill::testing
