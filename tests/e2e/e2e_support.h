// What the kit's end-to-end tests share: walking the real program to the market square, proving
// that the caller's record was written back, and running the program on pipes instead of a
// terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"

namespace quill::testing {

inline int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// From the entrance into the market square.
inline void WalkIntoTheSquare(PtyTerminal& term) {
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("What do you wish to do? [G]:")) << term.ScreenText();
}

// While the program runs, the caller's record on disk is spoilt; only the program's own write at
// its end can put the record it holds back. Player 0 starts with 1000 gold.
inline void SpoilTheRecordOnDisk(HostFixture& host) {
  PlayerRecord spoilt = host.ReadPlayer(0);
  spoilt.Gold = 1;
  spoilt.raw = EncodePlayerRecord(spoilt);
  host.WritePlayer(0, spoilt);
}

inline void ExpectTheRecordSaved(const HostFixture& host, const std::string& context) {
  EXPECT_EQ(host.ReadPlayer(0).Gold, 1000) << context << ": the record was not written back";
  EXPECT_FALSE(host.Exists("host/player.daX")) << context << ": the lock file is still there";
}

// The program with its standard input, output and error on pipes, as a BBS that redirects the
// caller starts it. Descriptors listed in `closed` are left closed in the program instead; those
// in `inherit` (a caller's socket) are handed to it under their numbers.
class PipedProgram {
 public:
  PipedProgram(std::vector<std::string> argv, const std::string& cwd,
               std::vector<int> closed = {}, std::vector<int> inherit = {}) {
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    EXPECT_GT(pid_, 0) << "fork failed";
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (int fd : closed) ::close(fd);
      for (int fd : inherit) ::fcntl(fd, F_SETFD, 0);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~PipedProgram() {
    CloseInput();
    if (exit_code_ < 0 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  void Send(std::string_view bytes) {
    EXPECT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // Reads the caller's output until it holds the text.
  bool WaitFor(std::string_view text, int timeout_ms = 5000) {
    const int64_t deadline = SteadyMs() + timeout_ms;
    while (out_text_.find(text) == std::string::npos) {
      if (SteadyMs() > deadline || !Pump(50)) return out_text_.find(text) != std::string::npos;
    }
    return true;
  }
  // Reads everything and returns the exit code; -1 after the timeout.
  int WaitExit(int timeout_ms = 10000) {
    const int64_t deadline = SteadyMs() + timeout_ms;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (SteadyMs() > deadline) return -1;
      if (!Pump(20)) ::usleep(20 * 1000);
    }
    while (Pump(0)) {
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_code_;
  }
  const std::string& Output() const { return out_text_; }
  const std::string& Log() const { return err_text_; }

 private:
  bool Pump(int timeout_ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    ::poll(fds, 2, timeout_ms);
    bool open = false;
    for (int i = 0; i < 2; ++i) {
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

  pid_t pid_ = -1;
  int input_ = -1, out_ = -1, err_ = -1;
  int exit_code_ = -1;
  std::string out_text_, err_text_;
};

}  // namespace quill::testing
