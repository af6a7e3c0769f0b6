/*
 * Starts a child process, steps it from system call to system call with ptrace, and reads its
 * memory for what a call's arguments point to. The child stops itself before its exec; RunTraced
 * waits for that stop, sets the options, then loops, resuming the child and sorting its stops. The
 * kernel takes ptrace requests only from the tracer, here the thread that forked, so the watchdog
 * thread does no more than send a signal.
 */
#include "testing/traced_program.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "testing/child_signals.h"

namespace quill::testing {
namespace {

// The kernel's struct ptrace_syscall_info, as far as the entry goes (the C library's headers do
// not carry it).
struct SyscallInfo {
  uint8_t Op;
  uint8_t Pad[3];
  uint32_t Arch;
  uint64_t InstructionPointer;
  uint64_t StackPointer;
  uint64_t Nr;
  uint64_t Args[6];
  uint64_t Rest[2];
};
constexpr uint8_t kInfoEntry = 1;

}  // namespace

pid_t SpawnChild(const std::vector<std::string>& argv, const std::string& cwd,
                 const std::string& input_path, const std::string& output_path, bool traced,
                 int input_fd) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The leak checker traces the process itself at its end, which a traced process cannot have.
  static char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // A traced child gets its own ASAN_OPTIONS, so an inherited one (13 characters with the '=')
    // is left out rather than passed twice.
    if (!traced || std::string_view(*entry).substr(0, 13) != "ASAN_OPTIONS=") env.push_back(*entry);
  }
  if (traced) env.push_back(kNoLeakCheck);
  env.push_back(nullptr);
  const std::string out_path = output_path.empty() ? "/dev/null" : output_path;

  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  GiveChildDefaultSignals();
  // Only system calls from here on: another thread of the parent may hold any lock.
  const int in = input_fd >= 0 ? input_fd : ::open(input_path.c_str(), O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Both files are opened before the chdir, so relative paths count from the parent's directory.
  // Exit code 126 means that this set-up failed, 127 that the exec did.
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
      ::chdir(cwd.c_str()) != 0) {
    ::_exit(126);
  }
  ::setsid();  // away from the test's terminal
  if (traced) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
  }
  ::execve(args[0], args.data(), env.data());
  ::_exit(127);
}

std::string PathOfDescriptor(pid_t pid, int64_t fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

TracedEnd RunTraced(const TracedRun& run,
                    const std::function<TraceAction(pid_t, const SyscallEntry&)>& on_entry) {
  const pid_t pid = SpawnChild(run.Argv, run.Cwd, run.InputPath, run.OutputPath, true, run.InputFd);
  TracedEnd end;
  if (pid < 0) return end;

  // The watchdog: a program that outlives the timeout is killed.
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::atomic<bool> timed_out{false};
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // False only when the time ran out with done still unset. The loop below then sees a death by
    // signal, which sets Killed beside TimedOut.
    if (!done_changed.wait_for(lock, std::chrono::milliseconds(run.TimeoutMs),
                               [&] { return done; })) {
      timed_out = true;
      ::kill(pid, SIGKILL);
    }
  });

  int status = 0;
  ::waitpid(pid, &status, 0);  // the child's own SIGSTOP before its exec
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  // Calls made before the exec are SpawnChild's own set-up; skipping them gives the program's
  // first call Index 1.
  bool exec_seen = false;
  int deliver = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(intptr_t{deliver}));
    deliver = 0;
    if (::waitpid(pid, &status, __WALL) < 0 && errno != EINTR) break;
    if (WIFEXITED(status)) {
      end.ExitCode = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      end.Killed = true;
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    const int stop = WSTOPSIG(status);
    if (stop == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXEC) {
      exec_seen = true;
      continue;
    }
    // PTRACE_O_TRACESYSGOOD adds 0x80 to the SIGTRAP of a system call stop, 5 becoming 133, which
    // tells it from a real SIGTRAP.
    if (stop != (SIGTRAP | 0x80)) {
      deliver = stop;  // a signal for the program: it gets it
      continue;
    }
    SyscallInfo info{};
    // A call stops the program at its entry and again at its exit; only the entry is counted.
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.Op != kInfoEntry || !exec_seen) {
      continue;
    }
    SyscallEntry entry{++end.Syscalls, info.Nr, {}};
    for (int i = 0; i < 6; ++i) entry.Args[i] = info.Args[i];
    if (on_entry(pid, entry) == TraceAction::kKill) ::kill(pid, SIGKILL);
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  done_changed.notify_all();
  // Joined before timed_out is read and before the locals that the thread refers to go away.
  watchdog.join();
  end.TimedOut = timed_out;
  return end;
}

std::string StringAt(pid_t pid, uint64_t address) {
  std::string text;
  for (;;) {
    char chunk[64];
    const iovec local{chunk, sizeof chunk};
    // Each round starts where the text so far ends: a string of 100 characters takes 64, then 36
    // from address + 64. A failed read returns what was collected.
    const iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof chunk};
    const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) return text;
    const std::string_view read(chunk, static_cast<size_t>(n));
    const size_t end = read.find('\0');
    text += read.substr(0, end);
    if (end != std::string_view::npos) return text;
  }
}

std::optional<int64_t> PollTimeoutMs(pid_t pid, const SyscallEntry& call) {
#ifdef SYS_poll
  // The timeout is a 32-bit int in a 64-bit register: 0xffffffff must become -1, not 4294967295.
  if (call.Number == SYS_poll) return static_cast<int>(call.Args[2]);
#endif
  if (call.Number != SYS_ppoll) return std::nullopt;
  if (call.Args[2] == 0) return -1;
  timespec timeout{};
  const iovec local{&timeout, sizeof timeout};
  const iovec remote{reinterpret_cast<void*>(call.Args[2]), sizeof timeout};
  if (::process_vm_readv(pid, &local, 1, &remote, 1, 0) != sizeof timeout) return std::nullopt;
  // Rounded up so that a very short wait does not look like none: 1 s and 500001 ns give 1000 + 1
  // = 1001.
  return int64_t{timeout.tv_sec} * 1000 + (timeout.tv_nsec + 999999) / 1000000;
}

}  // namespace quill::testing
