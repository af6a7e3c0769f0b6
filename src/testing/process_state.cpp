#include "testing/process_state.h"

#include <sys/syscall.h>
#include <sys/uio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/traced_program.h"

namespace quill::testing {
namespace {

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The times the process has gone to sleep: unchanged between two looks, it slept all along.
std::string Sleeps(pid_t pid) {
  std::istringstream lines(ProcFile(pid, "status"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return line;
  }
  return "";
}

}  // namespace

std::optional<SleepingPoll> PollSleptIn(pid_t pid) {
  // "<number> <six arguments in hex> <stack> <pc>" while the process sleeps in a system call;
  // "running", or -1 outside one, otherwise.
  const std::string sleeps = Sleeps(pid), syscall = ProcFile(pid, "syscall");
  std::istringstream fields(syscall);
  SyscallEntry call{};
  if (!(fields >> call.Number)) return std::nullopt;
  for (uint64_t& arg : call.Args) {
    std::string hex;
    if (!(fields >> hex)) return std::nullopt;
    arg = std::stoull(hex, nullptr, 16);
  }
  const std::optional<int64_t> timeout = PollTimeoutMs(pid, call);
  // Another call; or a count no program of ours asks for, read while the call changed.
  constexpr uint64_t kMostWatched = 1024;
  if (!timeout || call.Args[1] > kMostWatched) return std::nullopt;
  SleepingPoll poll;
  poll.TimeoutMs = *timeout;
  poll.Fds.resize(call.Args[1]);
  const size_t size = poll.Fds.size() * sizeof(pollfd);
  const iovec local{poll.Fds.data(), size};
  const iovec remote{reinterpret_cast<void*>(call.Args[0]), size};
  if (::process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(size)) {
    return std::nullopt;
  }
  // What was read belongs to that sleep only if the process has not woken since: a later poll
  // would show the same call at the same place.
  if (ProcFile(pid, "syscall") != syscall || Sleeps(pid) != sleeps) return std::nullopt;
  return poll;
}

bool Watches(const SleepingPoll& poll, int fd, short events) {
  for (const pollfd& watched : poll.Fds) {
    if (watched.fd == fd && (watched.events & events)) return true;
  }
  return false;
}

bool SignalPending(pid_t pid, int signal_number) {
  // SigPnd: sent to the thread; ShdPnd: to the process. Hexadecimal masks, bit 0 for signal 1.
  std::istringstream lines(ProcFile(pid, "status"));
  const uint64_t bit = uint64_t{1} << (signal_number - 1);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
      if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
    }
  }
  return false;
}

int64_t ReadsMade(pid_t pid) {
  std::istringstream lines(ProcFile(pid, "io"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("syscr:")) return std::stoll(line.substr(6));
  }
  return -1;
}

bool WaitForState(const std::function<bool()>& holds, int timeout_ms) {
  const int64_t deadline = SteadyMs() + timeout_ms;
  while (!holds()) {
    if (SteadyMs() >= deadline) return false;
    ::poll(nullptr, 0, 5);
  }
  return true;
}

}  // namespace quill::testing
