// The real QUILLABY started as a sysop or the host game starts it, read off a terminal emulator.
#include <gtest/gtest.h>

#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

TEST(StartTest, WithoutParametersShowsTheUsageInItsColours) {
  HostFixture host;
  PtyTerminal term({InstallBinary(host.ProgramDir())}, host.Root());
  ASSERT_TRUE(term.WaitFor("Otherwise just run it through KELD.")) << term.ScreenText();
  EXPECT_EQ(term.WaitExit(), 0);

  EXPECT_EQ(term.Row(0), "The Ashen Wyrm Quillabyrne!");
  EXPECT_EQ(term.Row(1), "");
  EXPECT_EQ(term.Row(2), "You must run this with the CONFIG parameter to configure.");
  EXPECT_EQ(term.Row(3), "Otherwise just run it through KELD.");
  EXPECT_EQ(term.ForegroundAt(0, 0), 15);   // "The"
  EXPECT_EQ(term.ForegroundAt(0, 4), 4);    // "Ashen Wyrm"
  EXPECT_EQ(term.ForegroundAt(0, 15), 15);  // "Quillabyrne!"
  EXPECT_EQ(term.ForegroundAt(3, 0), 15);   // the colour stays for the next line
}

TEST(StartTest, DoorModeShowsTheEntranceAndRefusingEndsWithExitCodeZero) {
  HostFixture host;
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();

  EXPECT_EQ(term.Row(0), "After following a path into the woods, you come to a large building.");
  EXPECT_EQ(term.ForegroundAt(0, 0), 2);
  EXPECT_EQ(term.Row(3), "                         The Ashen Wyrm Quillabyrne");
  EXPECT_EQ(term.ForegroundAt(3, 25), 15);
  EXPECT_EQ(term.ForegroundAt(3, 29), 4);
  EXPECT_EQ(term.ForegroundAt(3, 40), 15);
  EXPECT_EQ(term.Row(4), "                                Open 24 hours");
  EXPECT_EQ(term.ForegroundAt(4, 32), 11);
  const std::string prompt = "Shall you enter? [N]:";
  const int prompt_row = 8;
  ASSERT_EQ(term.Row(prompt_row), prompt) << term.ScreenText();
  EXPECT_EQ(term.ForegroundAt(prompt_row, 0), 2);
  EXPECT_EQ(term.ForegroundAt(prompt_row, 18), 5);  // the default's letter

  term.Send("n");
  ASSERT_TRUE(term.WaitFor("You turn, and run back to the realm.")) << term.ScreenText();
  ASSERT_TRUE(term.WaitFor("<MORE>"));
  EXPECT_EQ(term.Row(prompt_row), prompt + " N");
  EXPECT_EQ(term.ForegroundAt(prompt_row, 22), 15);  // the answer in the prompt's last colour
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("This is version 1.11")) << term.ScreenText();
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

TEST(StartTest, WithoutADirectoryTheHostGamesFilesAreInTheCurrentOne) {
  HostFixture host;
  {
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1"}, host.HostDir());
    ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();
    EXPECT_TRUE(host.Exists("host/player.daX"));
    term.Send("n");
    ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
    term.Send(" ");
    EXPECT_EQ(term.WaitExit(), 0);
    EXPECT_FALSE(host.Exists("host/player.daX"));
  }
  // The directory above holds no info.1: the run ends there, before any other file.
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1"}, host.Root());
  EXPECT_EQ(term.WaitExit(), 2);
  EXPECT_NE(host.ReadFile("QUILLABY.LOG").find(": reading info.1: No such file or directory"),
            std::string::npos)
      << host.ReadFile("QUILLABY.LOG");
}

}  // namespace
}  // namespace quill::testing
