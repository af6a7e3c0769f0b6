// The real QUILLABY started as a sysop or the host game starts it, read off a terminal emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/host_fixture.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// Starts the installed binary in a fresh host directory and checks what its starter gets: screen
// text and colours by row and column, exit codes, and which files exist during and after the run.
// Tests that need a screen use a PtyTerminal and wait for each prompt before sending its key; the
// parameter test uses a PipedProgram, so that normal and error output are compared apart. A run
// that gets to the entrance is refused with "n" and needs one more key at the MORE prompt before
// it exits. Lock files are therefore looked for at the entrance prompt and again after WaitExit.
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

// The names in a directory, "." and ".." left out.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  // The iterator does not enter subdirectories, so a caller that cares about one has to list it
  // separately.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets two listings, or a listing and a literal,
  // be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StartTest, HelpVersionAndAWordThatIsNoNodeOpenNoFile) {
  struct Case {
    std::vector<std::string> Words;
    int ExitCode;
    std::string OutStarts, ErrStarts;  // "" where nothing may come
  } cases[] = {
      {{"--help"}, 0, "QUILLABY " QUILL_VERSION ", the Ashen Wyrm", ""},
      {{"-h"}, 0, "QUILLABY " QUILL_VERSION ", the Ashen Wyrm", ""},
      {{"--version", "1"},
       0,
       "QUILLABY " QUILL_VERSION ", the Ashen Wyrm Quillabyrne: a market "
       "for KELD\n",
       ""},
      {{"--hlep"}, 2, "", "usage: QUILLABY <node>"},
      {{"node1", "host/"}, 2, "", "usage: QUILLABY <node>"},
      {{"-1", "host/"}, 2, "", "usage: QUILLABY <node>"},
      {{"", "host/"}, 2, "", "usage: QUILLABY <node>"},
  };
  for (const Case& c : cases) {
    const std::string name = c.Words[0];
    HostFixture host;
    std::vector<std::string> argv = {InstallBinary(host.ProgramDir())};
    argv.insert(argv.end(), c.Words.begin(), c.Words.end());
    // Taken after InstallBinary, so that nothing it sets up counts as written by the run.
    const auto before = Names(host.Root()), host_before = Names(host.HostDir());
    PipedProgram program(argv, host.Root());
    EXPECT_EQ(program.WaitExit(), c.ExitCode) << name;
    // For an empty expectation substr(0, 0) is "" and this passes whatever came out; the
    // comparison of the two empty() results is what then demands silence on that stream.
    EXPECT_EQ(program.Output().substr(0, c.OutStarts.size()), c.OutStarts) << name;
    EXPECT_EQ(program.Output().empty(), c.OutStarts.empty()) << name << program.Output();
    EXPECT_EQ(program.Log().substr(0, c.ErrStarts.size()), c.ErrStarts) << name;
    EXPECT_EQ(program.Log().empty(), c.ErrStarts.empty()) << name << program.Log();
    if (name == "--help") {
      EXPECT_NE(program.Output().find("\nusage: QUILLABY <node> <KELD's directory>/"),
                std::string::npos);
      EXPECT_NE(program.Output().find("QUILLABY CONFIG"), std::string::npos);
    }
    EXPECT_EQ(Names(host.Root()), before) << name << ": a file was written";
    EXPECT_EQ(Names(host.HostDir()), host_before) << name << ": a file was written";
  }
}

TEST(StartTest, DoorModeShowsTheEntranceAndRefusingEndsWithExitCodeZero) {
  HostFixture host;
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();

  EXPECT_EQ(term.Row(0), "After following a path into the woods, you come to a large building.");
  EXPECT_EQ(term.ForegroundAt(0, 0), 2);
  EXPECT_EQ(term.Row(3), "                         The Ashen Wyrm Quillabyrne");
  // The row starts with 25 spaces, so "The" is at column 25, "Ashen" at 25 + 4 = 29 and
  // "Quillabyrne" at 29 + 11 = 40.
  EXPECT_EQ(term.ForegroundAt(3, 25), 15);
  EXPECT_EQ(term.ForegroundAt(3, 29), 4);
  EXPECT_EQ(term.ForegroundAt(3, 40), 15);
  EXPECT_EQ(term.Row(4), "                                Open 24 hours");
  EXPECT_EQ(term.ForegroundAt(4, 32), 11);
  const std::string prompt = "Shall you enter? [N]:";
  const int prompt_row = 8;
  // Fatal on a mismatch, because the colour and answer checks below all read this row.
  ASSERT_EQ(term.Row(prompt_row), prompt) << term.ScreenText();
  EXPECT_EQ(term.ForegroundAt(prompt_row, 0), 2);
  EXPECT_EQ(term.ForegroundAt(prompt_row, 18), 5);  // the default's letter

  term.Send("n");
  ASSERT_TRUE(term.WaitFor("You turn, and run back to the realm.")) << term.ScreenText();
  ASSERT_TRUE(term.WaitFor("<MORE>"));
  EXPECT_EQ(term.Row(prompt_row), prompt + " N");
  // The prompt is 21 characters, columns 0 to 20; a space follows, which puts the echoed N at
  // column 22.
  EXPECT_EQ(term.ForegroundAt(prompt_row, 22), 15);  // the answer in the prompt's last colour
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("This is version 1.11")) << term.ScreenText();
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

// A host game installed from DOS carries upper-case names: each file is found by its name in
// either case, and the lock file is made beside the file found.
TEST(StartTest, TheHostGamesFilesAreFoundUnderUpperCaseNames) {
  HostFixture host;
  // The first element spells out std::pair because the list's type cannot be deduced from bare
  // braces; the others then convert to it.
  for (const auto& [lower, upper] : {std::pair{"host/info.1", "host/INFO.1"},
                                     {"host/node1.dat", "host/NODE1.DAT"},
                                     {"host/player.dat", "host/PLAYER.DAT"},
                                     {"program/bank.dat", "program/BANK.DAT"}}) {
    std::filesystem::rename(host.Path(lower), host.Path(upper));
  }
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();
  // The lock's name is the found name with its last letter replaced by X: PLAYER.DAT gives
  // PLAYER.DAX, while player.dat gives player.daX. Both locks exist while the entrance prompt
  // waits.
  EXPECT_TRUE(host.Exists("host/PLAYER.DAX"));
  EXPECT_TRUE(host.Exists("program/BANK.DAX"));
  term.Send("n");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
  term.Send(" ");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_FALSE(host.Exists("host/PLAYER.DAX"));
  // The whole listing is compared, so a lower-case twin made beside an upper-case file would fail
  // too. Upper-case letters sort before lower-case ones, which puts lognow.txt last.
  EXPECT_EQ(Names(host.HostDir()),
            (std::vector<std::string>{"INFO.1", "NODE1.DAT", "PLAYER.DAT", "lognow.txt"}));
}

TEST(StartTest, WithoutADirectoryTheHostGamesFilesAreInTheCurrentOne) {
  HostFixture host;
  {
    // The current directory is the host's here, and the node is the only parameter.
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
  // The search text starts at the colon, so whatever the log line has before it is left open.
  EXPECT_NE(host.ReadFile("QUILLABY.LOG").find(": reading info.1: No such file or directory"),
            std::string::npos)
      << host.ReadFile("QUILLABY.LOG");
}

}  // namespace
}  // namespace quill::testing
