// The run's signals at the edges of a run: before the line is open, in the last moments after
// the closing pause, and a flood of resizes against a terminal that nobody reads.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "e2e_support.h"
#include "testing/node_session.h"
#include "testing/process_state.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

constexpr const char* kCarrierDropped = "Carrier Dropped, returning to BBS.";

// A signal that comes while start-up reads info.1, before the door kit has opened the line,
// ends the run through the exit procedures (as a dropped line, or Ctrl-Break), not the process.
TEST(RunSignalsTest, ASignalBeforeTheLineIsOpenEndsTheRunThroughTheExitProcedures) {
  const struct {
    const char* Name;
    int SignalNumber;
    int ExitCode;
  } cases[] = {{"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0}, {"SIGINT", SIGINT, 255}};
  for (const auto& c : cases) {
    HostFixture host;
    InstallBinary(host.ProgramDir());
    SetUpNode(host, 1, 0, "y ");
    bool signalled = false;
    const TracedEnd end = RunTraced(
        {NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), host.Path("log"), 30000},
        [&](pid_t pid, const SyscallEntry& call) {
          if (!signalled && call.Number == SYS_read &&
              PathOfDescriptor(pid, static_cast<int64_t>(call.Args[0])).ends_with("/info.1")) {
            ::kill(pid, c.SignalNumber);
            signalled = true;
          }
          return TraceAction::kGo;
        });
    ASSERT_TRUE(signalled) << c.Name;
    EXPECT_FALSE(end.Killed) << c.Name;
    EXPECT_EQ(end.ExitCode, c.ExitCode) << c.Name << "\n" << host.ReadFile("log");
    // Before the kit knows the line, standard output and error may be the caller's: the notice
    // goes to neither.
    EXPECT_EQ(host.ReadFile("log").find(kCarrierDropped), std::string::npos) << c.Name;
    EXPECT_FALSE(host.Exists("host/player.daX")) << c.Name;
  }
}

// Ctrl-Break that comes just after the closing pause, when no wait is left to act on it, still
// ends the run as Ctrl-Break.
TEST(RunSignalsTest, ACtrlBreakJustAfterTheClosingPauseEndsWith255) {
  HostFixture host;
  InstallBinary(host.ProgramDir());
  SetUpNode(host, 1, 0, "n ");
  bool in_pause = false, signalled = false;
  const TracedEnd end =
      RunTraced({NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), host.Path("log"), 30000},
                [&](pid_t pid, const SyscallEntry& call) {
                  if (in_pause && !signalled) {
                    // The first call after the pause's sleep: the pause has ended.
                    ::kill(pid, SIGINT);
                    signalled = true;
                  }
                  // The closing pause sleeps 200 ms in a poll of the signal descriptor alone.
                  const std::optional<int64_t> timeout = PollTimeoutMs(pid, call);
                  if (timeout && call.Args[1] == 1 && *timeout > 100 && *timeout <= 200) {
                    in_pause = true;
                  }
                  return TraceAction::kGo;
                });
  ASSERT_TRUE(signalled);
  EXPECT_EQ(end.ExitCode, 255) << host.ReadFile("log");
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

// How many bytes a pseudo-terminal holds for a reader that does not read, written a little at a
// time, as redraws come: the kernel takes them until the pseudo-terminal is full, which is once
// it refuses more and its reader's side holds what its line discipline takes (the kernel moves
// the bytes there a moment after they were written).
size_t PseudoTerminalHolds() {
  constexpr int kLineDisciplineHolds = 4095;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 0;
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(slave, F_SETFL, O_NONBLOCK);
  const std::string redraw(100, 'x');
  size_t held = 0;
  auto full = [&] {
    for (ssize_t n; (n = ::write(slave, redraw.data(), redraw.size())) > 0;) {
      held += static_cast<size_t>(n);
    }
    int readable = 0;
    return ::ioctl(master, FIONREAD, &readable) == 0 && readable >= kLineDisciplineHolds;
  };
  const bool filled = WaitForState(full);
  ::close(slave);
  ::close(master);
  return filled ? held : 0;
}

// Counts the text's occurrences in the bytes.
size_t Occurrences(std::string_view bytes, std::string_view text) {
  size_t count = 0;
  for (size_t at = bytes.find(text); at != std::string_view::npos; at = bytes.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// The sysop's terminal, in LOCAL mode with the status line, is resized again and again while
// nothing reads it: the run queues no redraw behind output that is not taken, so what reaches
// the terminal afterwards is what it held plus one redraw, and the status line ends up drawn for
// the last size. A resize to the same size draws nothing.
TEST(RunSignalsTest, AResizeFloodAgainstAnUnreadTerminalQueuesOneRedraw) {
  HostFixture host;
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  WalkIntoTheSquare(term);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Row(24).find("Node 1") != std::string::npos; }))
      << term.ScreenText();
  // A SIGWINCH is taken once the program has read it and sleeps in its wait again: it has acted
  // on it. Signals sent faster than that would be one pending signal.
  auto taken = [&] {
    return !SignalPending(term.Pid(), SIGWINCH) && PollSleptIn(term.Pid()).has_value();
  };

  // Resizes to the same size, each taken before the next, then one to a new size: its redraw
  // comes behind whatever they drew, and is the only one.
  const size_t before_same = term.RawOutput().size();
  for (int i = 0; i < 3; ++i) {
    term.Signal(SIGWINCH);
    ASSERT_TRUE(WaitForState(taken)) << "the program never took the SIGWINCH";
  }
  term.Resize(26, 80);
  ASSERT_TRUE(term.WaitUntil([&] { return term.Row(25).find("Node 1") != std::string::npos; }))
      << term.ScreenText();
  EXPECT_EQ(Occurrences(std::string_view(term.RawOutput()).substr(before_same), "Node 1"), 1u)
      << "a redraw for a size that did not change";

  // The program's own terminal, resized without reading it, a few hundred of the resizes taken
  // one at a time.
  const std::string line = "/proc/" + std::to_string(term.Pid()) + "/fd/0";
  const int tty = ::open(line.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  const size_t before = term.RawOutput().size();
  for (int i = 0; i < 4000; ++i) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(20 + i % 20);
    size.ws_col = static_cast<unsigned short>(60 + i % 40);
    ASSERT_EQ(::ioctl(tty, TIOCSWINSZ, &size), 0);
    if (i % 8 == 0) {
      ASSERT_TRUE(WaitForState(taken)) << "the program never took the SIGWINCH";
    }
  }
  ::close(tty);
  // A size that none of the flood's has: its status line is drawn by the last redraw, behind
  // everything the flood left.
  term.Resize(45, 100);
  EXPECT_TRUE(term.WaitUntil([&] { return term.Row(44).find("Node 1") != std::string::npos; }))
      << term.ScreenText();
  const size_t after_flood = term.RawOutput().size() - before;
  // A redraw with a new region is well under 1 KiB; the terminal held what it could take.
  const size_t holds = PseudoTerminalHolds();
  ASSERT_GT(holds, 0u) << "the pseudo-terminal never filled";
  EXPECT_LE(after_flood, holds + 2048);

  term.Send("gk");
  EXPECT_EQ(term.WaitExit(), 0);
}

}  // namespace
}  // namespace quill::testing
