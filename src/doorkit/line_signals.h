// The signals that concern a run. The handlers only note the signal and wake the waits through a
// pipe; a wait acts on them (the line's, the lock polls, the pauses), never a handler, and never
// while signals are held (the exit procedures, a save).
//
// Every catchable signal whose default would end the process ends the run through the exit
// procedures instead: SIGINT as Ctrl-Break, the others (SIGHUP, SIGTERM, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGXCPU, SIGPWR, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT and the real-time
// signals) as a dropped line. The signals of a fault in the program itself (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default. SIGPIPE and SIGXFSZ are ignored
// (see PrepareStandardStreams), so that the write that failed reports what it is.
#pragma once

namespace quill {

struct Line;

// Installs the handlers (once) and makes every wait act on the signals for this line.
void InstallLineSignals(Line& line);
// Acts on the signals that came: a dropped line, Ctrl-Break (both end the program), a resize.
// Nothing while signals are held. `woken`: the pipe has bytes to take (a wait saw it readable,
// or was interrupted); without it the pipe is left alone, which saves a read at every wake-up
// that no signal made. The pipe is the one SignalWakeFd gives the waits.
void ActOnLineSignals(Line& line, bool woken = true);

}  // namespace quill
