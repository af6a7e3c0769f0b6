// A program run under ptrace and stopped at the entry of each of its system calls, so that a test
// can count them, kill the program with SIGKILL at the k-th (the call is then never made) or hold
// it at one until something else has happened. Standard input comes from a file, so that the
// calls of a scripted session are the same from run to run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quill::testing {

struct SyscallEntry {
  int64_t Index;  // from 1, counted from the program's exec
  uint64_t Number;
  uint64_t Args[6];
};

enum class TraceAction { kGo, kKill };

struct TracedEnd {
  bool Killed = false;  // by the tracer, or by the timeout
  bool TimedOut = false;
  int ExitCode = -1;  // when it exited
  int64_t Syscalls = 0;
};

struct TracedRun {
  std::vector<std::string> Argv;
  std::string Cwd;
  std::string InputPath;   // standard input
  std::string OutputPath;  // standard output and error; /dev/null when empty
  int TimeoutMs = 60000;
  int InputFd = -1;  // standard input from this descriptor instead: a pipe the test types into
};

// Runs the program, calling on_entry at each system call's entry (it may block to hold the
// program there). A program still running at the timeout is killed.
TracedEnd RunTraced(const TracedRun& run,
                    const std::function<TraceAction(pid_t, const SyscallEntry&)>& on_entry);

// Starts a program: standard input from one file (or, where input_fd is one, from that
// descriptor: a pipe the test types into), standard output and error to another (/dev/null when
// empty), in a session of its own in cwd; `traced` makes it stop for ptrace before its exec.
// Everything is prepared before the fork, so that threads may call this.
pid_t SpawnChild(const std::vector<std::string>& argv, const std::string& cwd,
                 const std::string& input_path, const std::string& output_path, bool traced,
                 int input_fd = -1);

// The file that a traced program's descriptor names ("" when none).
std::string PathOfDescriptor(pid_t pid, int64_t fd);

// The NUL-terminated string at that address of the traced program: a path that a call names.
std::string StringAt(pid_t pid, uint64_t address);

// How long a poll the traced program is entering waits at most, in whole milliseconds rounded
// up (-1: for ever), whether it is a poll or a ppoll (whose timeout is read from its memory);
// nothing for another call.
std::optional<int64_t> PollTimeoutMs(pid_t pid, const SyscallEntry& call);

}  // namespace quill::testing
