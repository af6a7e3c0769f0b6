// A run's seams in one place: the clock and its pauses, the file operations, where the sysop's
// notes go, the run's signals and the local console. The program's entry makes the real one and
// hands it down (the Run and the kit reach it); a test hands in its own. It holds no state of the
// run: what a floor needs from another is handed to it where it is used.
#pragma once

#include "base/clock.h"
#include "base/file_system.h"
#include "base/note_sink.h"
#include "base/signal_wait.h"

namespace quill {

struct Console;  // doorkit/local_console.h

struct Env {
  Env(Clock& time, FileSystem& files, Console* screen) : Time(time), Files(files), Screen(screen) {}
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  Clock& Time;  // every wait and timeout; PauseMs (base/signal_wait.h) waits on it
  FileSystem& Files;
  NoteSink Notes;
  // The local console: the sysop's screen and keyboard, or the caller's where they share it. None
  // for a tool on the record files alone, which says nothing through it.
  Console* const Screen;
  // The run's signals, which every wait watches and acts on (base/signal_wait.h).
  SignalSource Signals;
};

}  // namespace quill
