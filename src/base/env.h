// A run's seams in one place: the clock and its pauses, the file operations, where the sysop's
// notes go and the run's signals. The program's entry makes the real one and hands it down (the
// Run, the console and the kit reach it); a test hands in its own. It holds no state of the run:
// what a floor needs from another (the console, the kit) is handed to it where it is used.
#pragma once

#include "base/clock.h"
#include "base/file_system.h"
#include "base/note_sink.h"
#include "base/signal_wait.h"

namespace quill {

struct Env {
  Env(Clock& time, FileSystem& files) : Time(time), Files(files) {}
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  Clock& Time;  // every wait and timeout; PauseMs (base/signal_wait.h) waits on it
  FileSystem& Files;
  NoteSink Notes;
  // The run's signals, which every wait watches and acts on (base/signal_wait.h).
  SignalSource Signals;
};

}  // namespace quill
