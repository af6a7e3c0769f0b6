// What a running program is doing, as the kernel shows it: the poll() it sleeps in, the signals
// that wait for it. A test waits on these, not on time, for a state it cannot see in the
// program's output: its output stuck with nothing else to do, a signal taken.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "testing/piped_program.h"

namespace quill::testing {

struct SleepingPoll {
  std::vector<pollfd> Fds;  // what it watches, as it asked (revents unset)
  int64_t TimeoutMs = -1;   // as PollTimeoutMs: -1 for ever
};

// The poll (or ppoll) the process sleeps in now; nothing when it runs, sleeps in another call or
// is gone. A program that spins never shows one. Reading another process's system call takes the
// right to trace it (the test's own child, or root).
std::optional<SleepingPoll> PollSleptIn(pid_t pid);

// Whether the program asleep in that poll watches the descriptor for any of the events.
bool Watches(const SleepingPoll& poll, int fd, short events);

// Whether the signal waits for the process, not yet taken.
bool SignalPending(pid_t pid, int signal_number);

// How many reads (read, readv and the like) the process has made: a key it took from a
// descriptor that a poll watched shows as one more. -1 when that cannot be read.
int64_t ReadsMade(pid_t pid);

// Looks every few milliseconds, reading nothing of the program's, until the condition holds
// (true) or the timeout has passed (false).
bool WaitForState(const std::function<bool()>& holds, int timeout_ms = kHungMs);

}  // namespace quill::testing
