#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"

namespace quill {

void InstallLineSignals(Line& line) {
  SignalSource& signals = line.env->Signals;
  TakeRunSignals(signals);
  signals.act = [](void* woken_line, bool woken) {
    ActOnLineSignals(*static_cast<Line*>(woken_line), woken);
  };
  signals.context = &line;
}

void ActOnLineSignals(Line& line, bool woken) {
  const RunSignals came = TakeSignals(line.env->Signals, woken);
  if (came.hang_up) LineDropped(line);
  if (came.interrupt) EndProgram(255);  // Ctrl-Break
  if (came.resized) ResizeStatusLine(line);
}

}  // namespace quill
