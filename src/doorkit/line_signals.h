// The run's signals (base/signal_wait.h) as the line acts on them: a dropped line, Ctrl-Break,
// a resize of the sysop's terminal.
#pragma once

namespace quill {

struct Line;

// Takes the run's signals (once per process, where start-up has not) and makes every wait act
// on them for this line.
void InstallLineSignals(Line& line);
// Acts on the signals that came: a dropped line, Ctrl-Break (both end the program), a resize.
// Nothing while signals are held. `woken`: the signal descriptor was seen readable (a wait saw
// it, or was cut short); without it nothing is read but the look due after a hold, which saves
// a read at every wake-up that no signal made.
void ActOnLineSignals(Line& line, bool woken);

}  // namespace quill
