// The signals that concern the line. The handlers only note the signal and wake the line's
// wait through a pipe; the line acts on them when it next waits for the caller, never inside a
// handler and never while the program's exit procedures run.
#pragma once

namespace quill {

struct LineSignals {
  bool hang_up = false;    // SIGHUP or SIGTERM: the caller's line is gone
  bool interrupt = false;  // SIGINT: Ctrl-Break
  bool resized = false;    // SIGWINCH: the local terminal changed its size
};

// Installs the handlers (once; later calls change nothing). SIGPIPE is ignored already (see
// PrepareStandardStreams).
void InstallLineSignals();
// The descriptor that becomes readable when a signal has come.
int LineSignalFd();
// The signals that came since the last call. `woken`: the pipe has bytes to take (the wait saw
// it readable, or was interrupted); otherwise it is left alone, which saves a read at every
// wake-up without a signal.
LineSignals TakeLineSignals(bool woken);

}  // namespace quill
