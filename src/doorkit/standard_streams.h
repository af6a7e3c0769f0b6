// The process's first steps, before any file is opened or anything waits.
#pragma once

namespace quill {

struct SignalSource;

// Takes the run's signals (base/signal_wait.h), and opens descriptors 0 to 2 on /dev/null where
// the BBS left them closed, so that no data file ever gets one of them (and a stray write to
// the caller lands in no file).
void PrepareStandardStreams(SignalSource& signals);

}  // namespace quill
