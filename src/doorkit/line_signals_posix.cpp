/*
 * Turns the process's signals into the line's end or a later status line redraw, both during waits
 * and between keys.
 */
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"

namespace quill {

void InstallLineSignals(Line& line) {
  SignalSource& signals = line.RunConsole->Environment.Signals;
  TakeRunSignals(signals);
  signals.Act = [](void* woken_line, bool woken) {
    ActOnLineSignals(*static_cast<Line*>(woken_line), woken);
  };
  // Only the address is kept, so the line must outlive every wait.
  signals.Context = &line;
}

void ActOnLineSignals(Line& line, bool woken) {
  const RunSignals came = TakeSignals(line.RunConsole->Environment.Signals, woken);
  // This does not return: a hang-up that came with an interrupt exits with 0, not 255.
  if (came.HangUp) LineDropped(line);
  if (came.Interrupt) EndProgram(255, EndCause::kCtrlBreak);
  if (came.Resized) ResizeStatusLine(line);
}

}  // namespace quill
