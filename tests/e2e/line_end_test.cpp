// How the real program's line ends: dropped lines, Ctrl-Break, and the terminal given back as
// it was found. Each run proves that the caller's record was written back.
#include <signal.h>
#include <termios.h>

#include "e2e_support.h"

namespace quill::testing {
namespace {

constexpr const char* kCarrierDropped = "Carrier Dropped, returning to BBS.";

TEST(LineEndTest, EachEndAtTheSquareSavesAndGivesTheTerminalBack) {
  struct Case {
    const char* Name;
    int SignalNumber;  // sent at the square, or 0
    const char* Keys;  // typed at the square
    int ExitCode;
    bool CarrierDropped;  // the kit's notice on the screen
  } cases[] = {
      {"SIGHUP", SIGHUP, "", 0, true},
      {"SIGTERM", SIGTERM, "", 0, true},
      {"SIGINT is Ctrl-Break", SIGINT, "", 255, false},
      {"Ctrl-C typed at the console is Ctrl-Break", 0, "\x03", 255, false},
  };
  for (const Case& c : cases) {
    HostFixture host;
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    WalkIntoTheSquare(term);
    EXPECT_FALSE(SameTerminalModes(term.CurrentTermios(), term.TermiosAtStart()))
        << c.Name << ": the console is not raw while the module runs";
    SpoilTheRecordOnDisk(host);
    if (c.SignalNumber) term.Signal(c.SignalNumber);
    term.Send(c.Keys);
    EXPECT_EQ(term.WaitExit(), c.ExitCode) << c.Name;
    EXPECT_EQ(term.ScreenText().find(kCarrierDropped) != std::string::npos, c.CarrierDropped)
        << c.Name << "\n"
        << term.ScreenText();
    ExpectTheRecordSaved(host, c.Name);
    EXPECT_TRUE(SameTerminalModes(term.CurrentTermios(), term.TermiosAtStart()))
        << c.Name << ": the terminal was not restored";
    EXPECT_EQ(term.Row(24), "") << c.Name << ": the status line was left behind";
    EXPECT_EQ(term.RawOutput().substr(term.RawOutput().size() - 4), "\x1b[0m")
        << c.Name << ": the colours were not given back";
  }
}

TEST(LineEndTest, EndOfInputOnStdioIsADroppedLine) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\n");
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(program.WaitFor("Shall you enter?")) << program.Output();
  program.Send("y ");
  ASSERT_TRUE(program.WaitFor("What do you wish to do?")) << program.Output();
  SpoilTheRecordOnDisk(host);
  program.CloseInput();
  EXPECT_EQ(program.WaitExit(), 0);
  EXPECT_EQ(program.Log(), "") << "standard error may reach the caller too";
  EXPECT_EQ(program.Output().find(kCarrierDropped), std::string::npos);
  ExpectTheRecordSaved(host, "end of input");
}

TEST(LineEndTest, ClosedStandardDescriptorsNeverBecomeDataFiles) {
  // Left closed, descriptor 0 would go to the first file opened and the line would read the
  // caller's keys from it; 1 and 2 would take the caller's output into data files.
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\n");
  const std::string players = host.PlayerFileBytes();
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root(),
                       {0, 1, 2});
  EXPECT_EQ(program.WaitExit(), 0);  // standard input is /dev/null: the line drops at once
  EXPECT_EQ(host.PlayerFileBytes(), players);
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "");
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

}  // namespace
}  // namespace quill::testing
