// End-to-end harness: the real QUILLABY in a pseudo-terminal, its screen read through libvterm,
// a real terminal emulator, so that tests check text and colours as a caller's terminal shows
// them.
//
//   quill::testing::HostFixture host;
//   PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
//   ASSERT_TRUE(term.WaitFor("Shall you enter?"));
//   term.Send("n");
//   EXPECT_EQ(term.WaitExit(), 0);
//
// Rows and columns count from 0. Colours are PC colours (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms), as the screen shows them: a bold
// ANSI colour 0-7 is the bright PC colour.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/piped_program.h"

struct VTerm;
struct VTermScreen;

namespace quill::testing {

// A terminal emulator screen fed with bytes; PtyTerminal has one, and a test that talks to the
// module over a socket can keep its own.
class VirtualScreen {
 public:
  // utf8: whether the bytes are read as UTF-8 (otherwise each byte is one character).
  VirtualScreen(int rows, int cols, bool utf8 = true);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  void Feed(std::string_view bytes);
  // What the terminal answers (to a cursor position request and the like); taken once.
  std::string TakeAnswers();
  void Resize(int rows, int cols);

  // The row's text in UTF-8, trailing blanks removed.
  std::string Row(int row) const;
  // All rows joined by '\n'.
  std::string ScreenText() const;
  // The PC colour of the character at that place; -1 for a colour outside the 16.
  int ForegroundAt(int row, int col) const;
  int BackgroundAt(int row, int col) const;
  // Row and column of the cursor.
  std::pair<int, int> Cursor() const;
  // Where the two screens look different, "" where they look the same: each cell's characters
  // and background, a glyph's foreground, brightness and blinking (a blank shows none of
  // them), and the cursor.
  std::string DifferenceFrom(const VirtualScreen& other) const;

 private:
  int rows_, cols_;
  VTerm* vterm_;
  VTermScreen* screen_;
  std::string answers_;
};

struct PtyOptions {
  // "NAME=value" set in the program's environment, "NAME" removed; applied after the harness's
  // own TERM=xterm and LC_ALL=C.UTF-8 (the other locale variables are removed).
  std::vector<std::string> Env;
  // Descriptors of the test that the program inherits under the same numbers; every other
  // descriptor above 2 is closed in the program.
  std::vector<int> InheritFds;
  // The program runs as kOtherUser (the test must be root): as a BBS that runs its doors under
  // another user than the terminal's owner, whose terminal the program may not open again.
  bool OtherUser = false;
};

inline constexpr uid_t kOtherUser = 65534;  // nobody

class PtyTerminal {
 public:
  PtyTerminal(std::vector<std::string> argv, std::string cwd, int rows = 25, int cols = 80,
              PtyOptions options = {});
  ~PtyTerminal();  // a program still running is killed
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Types bytes on the terminal's keyboard.
  void Send(std::string_view bytes);
  // Reads the program's output until the screen shows the text; false after the timeout.
  bool WaitFor(std::string_view text, int timeout_ms = kHungMs);
  // Reads the program's output until the predicate holds for the screen; false after the timeout.
  template <typename Predicate>
  bool WaitUntil(Predicate holds, int timeout_ms = kHungMs) {
    return WaitUntilImpl([&] { return static_cast<bool>(holds()); }, timeout_ms);
  }
  std::string Row(int row);
  std::string ScreenText();
  int ForegroundAt(int row, int col);
  int BackgroundAt(int row, int col);
  // The program's exit code (128 + the signal if a signal ended it); -1 after the timeout.
  int WaitExit(int timeout_ms = kHungMs);
  // As WaitExit, but the terminal is read only once the program has ended: a caller who has
  // stopped reading.
  int WaitExitUnread(int timeout_ms = kHungMs);
  void Signal(int signal_number);
  // Changes the terminal's size; the program gets SIGWINCH.
  void Resize(int rows, int cols);
  // Every byte the program wrote to the terminal.
  const std::string& RawOutput();
  // The terminal's settings as they were when the program started, and as they are now.
  const termios& TermiosAtStart() const { return start_termios_; }
  termios CurrentTermios() const;
  // Sets the terminal's settings as a BBS may while the program runs.
  void SetTermios(const termios& modes);
  pid_t Pid() const { return pid_; }
  const VirtualScreen& Screen() {
    Pump(0);
    return screen_;
  }

 private:
  bool WaitUntilImpl(const std::function<bool()>& holds, int timeout_ms);
  // Reads what the program wrote, waiting at most timeout_ms for the first bytes.
  void Pump(int timeout_ms);
  bool Reap(int options);

  int master_ = -1;
  pid_t pid_ = -1;
  int exit_code_ = -1;
  bool exited_ = false;
  termios start_termios_{};
  VirtualScreen screen_;
  std::string raw_;
};

// The executables under test are the build's, QUILLABY, make-sample-keld and quill-records with
// names.txt beside them. Two settings in the environment check others, those of an unpacked
// release archive: QUILL_TEST_PROGRAMS=<directory> takes the files from that directory, and
// QUILL_TEST_EMULATOR=<path> runs the executables through the command at that path
// (/usr/bin/qemu-aarch64-static for another machine's).
//
// The file of that name under test.
std::string ProgramFile(std::string_view name);
// The command that runs an executable under test with these arguments: the emulator first, where
// one is set.
std::vector<std::string> ProgramCommand(std::vector<std::string> argv);

// Copies the executable of that name under test into the directory (made executable) and returns
// its path. QUILLABY takes its ProgramDir from where the copy lies, so each test has its own;
// make-sample-keld puts bank.dat there.
std::string InstallProgram(const std::string& program_dir, std::string_view name);
std::string InstallBinary(const std::string& program_dir);  // QUILLABY

// The termios fields that raw mode changes, equal in both.
bool SameTerminalModes(const termios& a, const termios& b);

}  // namespace quill::testing
