// Output to a caller who reads slowly or not at all: on a terminal the module may not open a
// second time the run still acts on its limits while output waits, and a caller who reads,
// however slowly, is served to the end.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "testing/process_state.h"

namespace quill::testing {
namespace {

// Whether the run sleeps in its wait with output for the terminal (standard output) that the
// terminal does not take: it holds all it can.
bool OutputStuck(pid_t pid) {
  const std::optional<SleepingPoll> poll = PollSleptIn(pid);
  return poll && Watches(*poll, STDOUT_FILENO, POLLOUT);
}

// A caller on a terminal that stops reading, run as another user than the terminal's owner (as
// a BBS may run its doors), who may not open the terminal a second time: once the output has not
// moved for the inactivity time the line counts as dropped, and a signal acts while the output is
// stuck; either way the exit procedures run and the record is saved.
TEST(StuckOutputTest, AStalledTerminalThatCannotBeOpenedAgainIsADroppedLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the program as another user takes root";
  const struct {
    const char* Name;
    // 0: none, the output's stall ends the run after the inactivity time. A signal comes once
    // the output is stuck, with no inactivity limit: the stall would then end the run only after
    // minutes, so only the signal can end it within the wait.
    int Signal;
    int ExitCode;
  } cases[] = {{"the output's stall", 0, 0}, {"SIGTERM", SIGTERM, 0}, {"SIGINT", SIGINT, 255}};
  for (const auto& c : cases) {
    HostFixture host;
    host.WriteFile("host/node1.dat",
                   c.Signal == 0 ? "STDIO\r\nINACTIVITY 3\r\n" : "STDIO\r\nINACTIVITY 0\r\n");
    PtyOptions options;
    options.OtherUser = true;
    const std::string program = InstallBinary(host.ProgramDir());
    // Everything the run reads and writes is the other user's to use; the terminal is not.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.Root())) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
    }
    std::filesystem::permissions(host.Root(), std::filesystem::perms::all);
    PtyTerminal term({program, "1", host.HostDir()}, host.Root(), 25, 80, options);
    ASSERT_TRUE(term.WaitFor("Shall you enter?")) << c.Name << "\n" << term.ScreenText();
    term.Send("y");
    ASSERT_TRUE(term.WaitFor("<MORE>")) << c.Name << "\n" << term.ScreenText();
    term.Send(" ");
    ASSERT_TRUE(term.WaitFor("What do you wish to do?")) << c.Name << "\n" << term.ScreenText();
    term.Send("r ");
    ASSERT_TRUE(term.WaitFor("ell your weapon")) << c.Name << "\n" << term.ScreenText();
    SpoilTheRecordOnDisk(host);
    // Output processing on, as the BBS may have it: the terminal's room then bounds each write,
    // and a line end takes two bytes of it.
    termios modes = term.CurrentTermios();
    modes.c_oflag |= OPOST | ONLCR;
    term.SetTermios(modes);
    // Each "s " is a refusal and the menu again: far more than the terminal holds, and nobody
    // reads it.
    std::string keys;
    for (int i = 0; i < 500; ++i) keys += "s ";
    term.Send(keys);
    const int64_t sent = SteadyMs();
    if (c.Signal != 0) {
      ASSERT_TRUE(WaitForState([&] { return OutputStuck(term.Pid()); }))
          << c.Name << ": the run never waited for room on the terminal";
      term.Signal(c.Signal);
    }
    EXPECT_EQ(term.WaitExitUnread(), c.ExitCode)
        << c.Name << ": still blocked writing to the terminal";
    std::printf(
        "[ figures  ] a stalled terminal of another user, %s: ended %.1f s after the keys\n",
        c.Name, static_cast<double>(SteadyMs() - sent) / 1000);
    ExpectTheRecordSaved(host, c.Name);
  }
}

// A caller whose line takes 512 bytes a second and who types on ahead of it, on a pipe of one
// page: the kernel takes a write only once the reader has emptied the page, every eight seconds,
// but what the pipe holds shrinks with every read. For four inactivity times the run waits with
// more than its bound of output for the caller and keys untaken; the output moves all the time,
// so nothing is dropped, and once the caller reads faster the run goes on to the caller's own end.
TEST(StuckOutputTest, ACallerWhoReadsSlowlyIsServedToTheEnd) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\nINACTIVITY 3\r\n");
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(program.SetOutputPipeSize(4096));
  // Into the pet shop, where each "s " is a refusal and the menu again, then out of the market.
  std::string session = "y r ";
  for (int i = 0; i < 150; ++i) session += "s ";
  program.Send(session + "k g ");
  const int64_t start = SteadyMs();
  size_t read = 0;
  while (SteadyMs() - start < 12000 && program.WaitExitUnread(0) < 0) {
    read += program.ReadSome(128);
    ::usleep(250000);
  }
  const double seconds = static_cast<double>(SteadyMs() - start) / 1000;
  EXPECT_EQ(program.WaitExit(), 0);
  EXPECT_EQ(program.Log().find("Carrier Dropped"), std::string::npos) << program.Log();
  EXPECT_NE(program.Output().find("This is version 1.1"), std::string::npos)
      << "the caller's last bytes:\n"
      << program.Output().substr(program.Output().size() -
                                 std::min<size_t>(program.Output().size(), 300));
  std::printf("[ figures  ] a caller reading 512 bytes a second: %zu bytes in %.1f s, %zu in all\n",
              read, seconds, program.Output().size());
}

}  // namespace
}  // namespace quill::testing
