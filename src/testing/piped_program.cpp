/*
 * Runs a child process with its three standard streams on pipes and collects what it prints in two
 * growing strings. The waiting calls share one pattern: test a condition, check a deadline on the
 * steady clock, then let Pump move whatever is ready from the pipes into the strings. The exit
 * code doubles as state: while it is negative the child has not been reaped, and the destructor
 * then kills it.
 */
#include "testing/piped_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "testing/child_signals.h"

namespace quill::testing {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

PipedProgram::PipedProgram(const std::function<int()>& child) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the original pipe ends out of any program executed later. The copies dup2
  // makes on 0-2 do not carry the flag, so those stay open in the command.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipes for the program");
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    // The destructor does not run for an object whose constructor throws, so the six ends are
    // closed by hand.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    throw std::runtime_error("the program could not be forked");
  }
  // The child leaves through _exit, so it neither unwinds into the test's code nor runs its exit
  // handlers or flushes its buffered output a second time.
  if (pid_ == 0) {
    GiveChildDefaultSignals();
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child keeps no other end: its input must reach its end when the test closes it.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::_exit(child());
  }
  // A program that has ended fails the test's writes instead of killing the test.
  ::signal(SIGPIPE, SIG_IGN);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

PipedProgram::PipedProgram(std::vector<std::string> argv, const std::string& cwd,
                           std::vector<int> closed, std::vector<int> inherit,
                           std::vector<std::string> env)
    : PipedProgram([&]() -> int {
        // This body runs in the forked child once 0-2 are on the pipes, so a number listed here
        // really ends up closed in the command.
        for (int fd : closed) ::close(fd);
        // putenv keeps the pointer instead of copying, so the string must outlive the execv; it
        // does, as a parameter of the constructor.
        for (std::string& setting : env) ::putenv(setting.data());
        // Clearing the descriptor flags removes close-on-exec, without which execv would close the
        // descriptor.
        for (int fd : inherit) ::fcntl(fd, F_SETFD, 0);
        // Comes before execv, so a relative program path is resolved from cwd. A failure shows up
        // as exit code 126, and a failed execv as 127.
        if (::chdir(cwd.c_str()) != 0) return 126;
        std::vector<char*> args;
        for (std::string& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        return 127;
      }) {}

PipedProgram::~PipedProgram() {
  CloseInput();
  // Once the child is reaped its number may belong to another process, so a known exit code rules
  // out the kill.
  if (exit_code_ < 0 && pid_ > 0) {  // never -1: that would signal every process
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  CloseOutput();
  CloseLog();
}

void PipedProgram::Send(std::string_view bytes) {
  if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("the program did not take what was sent");
  }
}

size_t PipedProgram::SendSome(std::string_view bytes) {
  if (input_ < 0) return 0;
  ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);  // the test's own end
  // The end stays non-blocking from here on, so a later Send throws when the pipe is full instead
  // of waiting. Here a full pipe simply counts as 0 bytes taken.
  const ssize_t n = ::write(input_, bytes.data(), bytes.size());
  return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t PipedProgram::ReadSome(size_t most) {
  // Takes log output but leaves standard output alone, so that the limit applies to the read
  // below.
  Pump(0, false);
  pollfd out{out_, POLLIN, 0};
  if (::poll(&out, 1, 0) <= 0) return 0;
  char chunk[4096];
  // One call returns at most 4096 bytes, even when more are allowed and waiting.
  const ssize_t n = ::read(out_, chunk, std::min(sizeof chunk, most));
  if (n <= 0) return 0;
  out_text_.append(chunk, static_cast<size_t>(n));
  return static_cast<size_t>(n);
}

bool PipedProgram::SetOutputPipeSize(int bytes) { return ::fcntl(out_, F_SETPIPE_SZ, bytes) >= 0; }

void PipedProgram::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void PipedProgram::CloseOutput() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

void PipedProgram::CloseLog() {
  if (err_ >= 0) ::close(err_);
  err_ = -1;
}

void PipedProgram::Signal(int signal_number) {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

bool PipedProgram::WaitFor(std::string_view text, int timeout_ms) {
  return WaitUntil(
      [text](const std::string& output) { return output.find(text) != std::string::npos; },
      timeout_ms);
}

bool PipedProgram::WaitUntil(const std::function<bool(const std::string&)>& holds, int timeout_ms) {
  const int64_t deadline = SteadyMs() + timeout_ms;
  while (!holds(out_text_)) {
    // Each pass waits up to 50 ms, so the timeout can be overrun by about that much. Pump returns
    // false once both pipes have ended, which stops the wait early.
    if (SteadyMs() > deadline || !Pump(50)) return holds(out_text_);
  }
  return true;
}

bool PipedProgram::WaitForLog(std::string_view text, int timeout_ms) {
  const int64_t deadline = SteadyMs() + timeout_ms;
  while (err_text_.find(text) == std::string::npos) {
    if (SteadyMs() > deadline || !Pump(50, false)) return err_text_.find(text) != std::string::npos;
  }
  return true;
}

int PipedProgram::WaitExit(int timeout_ms) { return Reap(timeout_ms, true); }

int PipedProgram::WaitExitUnread(int timeout_ms) { return Reap(timeout_ms, false); }

int PipedProgram::Reap(int timeout_ms, bool read_output) {
  // A child can be reaped only once, so later calls answer from the stored code.
  if (exit_code_ >= 0) return exit_code_;
  const int64_t deadline = SteadyMs() + timeout_ms;
  int status = 0;
  rusage usage{};
  while (::wait4(pid_, &status, WNOHANG, &usage) != pid_) {
    // The child is left running and unreaped, so the caller may wait again.
    if (SteadyMs() > deadline) return -1;
    // With both pipes at their end Pump returns at once; the sleep keeps this loop from spinning
    // until the process itself is gone.
    if (!Pump(20, read_output)) ::usleep(20 * 1000);
  }
  peak_resident_kb_ = usage.ru_maxrss;
  // Output written just before the end is still in the pipes. This reads it until both end,
  // including standard output that was left unread so far.
  while (Pump(0)) {
  }
  // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_code_;
}

bool PipedProgram::Pump(int timeout_ms, bool read_output) {
  // poll skips a negative descriptor and reports no events for it, which is how unread or closed
  // streams are left out.
  pollfd fds[2] = {{read_output ? out_ : -1, POLLIN, 0}, {err_, POLLIN, 0}};
  ::poll(fds, 2, timeout_ms);
  bool open = false;
  for (int i = 0; i < 2; ++i) {
    if ((i == 0 ? out_ : err_) < 0) continue;  // no longer read
    // Nothing ready means the stream is quiet or deliberately unread; both count as open, so only
    // a read that brings nothing marks an end.
    if (!fds[i].revents) {
      open = true;
      continue;
    }
    char chunk[4096];
    const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
    if (n > 0) (i == 0 ? out_text_ : err_text_).append(chunk, static_cast<size_t>(n));
    open |= n > 0;
  }
  return open;
}

}  // namespace quill::testing
