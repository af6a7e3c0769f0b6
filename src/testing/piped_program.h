// A program with its standard input, output and error on pipes, as a BBS that redirects the
// caller starts a door: either a forked copy of the test running a function, or a command. The
// tests and the benchmarks share it, so it asserts nothing itself: what cannot be set up or sent
// throws std::runtime_error, and the waits say whether they got what they waited for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::testing {

// Milliseconds on the steady clock, for the tests' own deadlines.
int64_t SteadyMs();

// How long a wait goes on before it takes the program for hung. A wait ends as soon as what it
// waits for comes, or once the program has ended; this bounds only a program that does neither,
// far past what a step takes on a machine under load (CI runs the suite beside other builds).
inline constexpr int kHungMs = 60000;

class PipedProgram {
 public:
  // Forks; the child runs the function and leaves with its result as exit code.
  explicit PipedProgram(const std::function<int()>& child);
  // Runs the command in cwd. Descriptors listed in `closed` are left closed in it instead of
  // 0-2; those in `inherit` (a caller's socket) are handed to it under their numbers; `env`
  // ("NAME=value") is added to its environment.
  PipedProgram(std::vector<std::string> argv, const std::string& cwd, std::vector<int> closed = {},
               std::vector<int> inherit = {}, std::vector<std::string> env = {});
  ~PipedProgram();  // a program still running is killed
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Sends all of the bytes; throws when the program does not take them.
  void Send(std::string_view bytes);
  // Sends what the program's input takes now, as a caller who types on whether or not the
  // program reads; returns the bytes taken.
  size_t SendSome(std::string_view bytes);
  void CloseInput();
  // Stops reading the caller's output or the local log: the program's next write there finds no
  // reader.
  void CloseOutput();
  void CloseLog();
  void Signal(int signal_number);
  // Reads at most that many bytes of the program's output, what is there now, and the whole
  // log: a caller on a slow line. Returns the output's bytes read.
  size_t ReadSome(size_t most);
  // Makes the pipe of the program's output hold that many bytes (at least a page); false where
  // the system refuses.
  bool SetOutputPipeSize(int bytes);
  // Reads the program's output until it holds the text; false after the timeout.
  bool WaitFor(std::string_view text, int timeout_ms = kHungMs);
  // Reads the local log until it holds the text, leaving standard output unread.
  bool WaitForLog(std::string_view text, int timeout_ms = kHungMs);
  // Reads the program's output until the condition holds of it; false after the timeout or once
  // the output has ended without it.
  bool WaitUntil(const std::function<bool(const std::string&)>& holds, int timeout_ms = kHungMs);
  // Reads everything and returns the exit code (128 + the signal that ended it); -1 after the
  // timeout.
  int WaitExit(int timeout_ms = kHungMs);
  // As WaitExit, but standard output is read only once the program has ended: a caller who has
  // stopped reading.
  int WaitExitUnread(int timeout_ms = kHungMs);
  pid_t Pid() const { return pid_; }
  // The most resident memory the program had, in KiB, once it has ended.
  int64_t PeakResidentKb() const { return peak_resident_kb_; }
  const std::string& Output() const { return out_text_; }  // standard output: the caller's
  const std::string& Log() const { return err_text_; }     // standard error: the local log

 private:
  // Reads what is there; false once both pipes are at their end.
  bool Pump(int timeout_ms, bool read_output = true);
  int Reap(int timeout_ms, bool read_output);

  pid_t pid_ = -1;
  int input_ = -1, out_ = -1, err_ = -1;
  int exit_code_ = -1;
  int64_t peak_resident_kb_ = -1;
  std::string out_text_, err_text_;
};

}  // namespace quill::testing
