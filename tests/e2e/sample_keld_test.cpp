// make-sample-keld, the sysop's way to try the module before KELD is there: the directory it
// writes plays, and it never writes over a KELD directory or a bank.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "e2e_support.h"

namespace quill::testing {
namespace {

// The steps share one fixture and build on each other, so their order matters: the first run
// writes the directory and the empty bank, two played sessions then change player.dat and the log,
// and the later runs of the tool are checked against what those sessions left. The tool and the
// game are installed into the same directory, and that is where bank.dat is looked for, not in the
// KELD directory.
TEST(SampleKeldTest, ASampleDirectoryPlaysAndNoKeldDirectoryOrBankIsWrittenOver) {
  HostFixture fixture;
  const std::string program = fixture.Path("try/quillaby"), keld = fixture.Path("try/keld");
  std::filesystem::create_directories(program);
  const std::string tool = InstallProgram(program, "make-sample-keld");
  const std::string quillaby = InstallBinary(program);

  PipedProgram first({tool, keld}, fixture.Root());
  EXPECT_EQ(first.WaitExit(), 0) << first.Log();
  for (const char* name : {"player.dat", "info.1", "node1.dat", "lognow.txt", "3rdparty.dat",
                           "node1-stdio.dat", "node1-socket.dat", "DOOR32.SYS"}) {
    EXPECT_TRUE(fixture.Exists(std::string("try/keld/") + name)) << name;
  }
  EXPECT_EQ(fixture.ReadFile("try/quillaby/bank.dat"), "");

  {
    PtyTerminal term({quillaby, "1", keld + "/"}, keld);
    WalkIntoTheSquare(term);
    // The LOCAL node file names the caller for the status line.
    EXPECT_EQ(term.Row(24).substr(0, 11), " Gwendolyn ") << term.ScreenText();
    // Leaving from the square stops at a MORE line first, so the program ends only after one more
    // key.
    term.Send("g");
    ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
    term.Send(" ");
    EXPECT_EQ(term.WaitExit(), 0) << term.ScreenText();
  }
  // Taken after the played session, so the refused run further down is compared with the file as
  // play left it, not as the tool first wrote it.
  const std::string players = fixture.ReadFile("try/keld/player.dat");
  // One record for each of the callers 0 to 4 that the usage line allows.
  EXPECT_EQ(players.size(), 5u * kPlayerRecordSize);

  // The STDIO example over node1.dat plays, its caller and time taken from the DOOR32.SYS.
  fixture.WriteFile("try/keld/node1.dat", fixture.ReadFile("try/keld/node1-stdio.dat"));
  {
    PipedProgram stdio({quillaby, "1", keld + "/"}, keld);
    ASSERT_TRUE(stdio.WaitFor("Shall you enter?")) << stdio.Output();
    // The n declines at the entrance, which is why this run's log line says so and not that it
    // left at the square.
    stdio.Send("n ");
    EXPECT_EQ(stdio.WaitExit(), 0);
    EXPECT_EQ(stdio.Log(), "");
  }
  // No note: only each run's line at its end.
  const std::string log = fixture.ReadFile("try/keld/QUILLABY.LOG");
  // Two runs have ended, so two line ends: a note from either run would make it three. With the
  // count fixed and the entrance line last, the square line must be the first.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_NE(log.find(": left at the square; exit code 0\n"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(": left at the entrance; exit code 0\n")) << log;
  EXPECT_NE(fixture.ReadFile("try/keld/node1-socket.dat").find("\r\nSOCKET 3\r\nTELNET ON\r\n"),
            std::string::npos);

  // A bank that holds records, and the directory again: refused, nothing touched.
  const std::string bank("\x01\x00\x02\x00\x03\x00", 6);
  fixture.WriteFile("try/quillaby/bank.dat", bank);
  PipedProgram again({tool, keld}, fixture.Root());
  // Exit code 1 stands for a directory that is refused or cannot be made, 2 for wrong arguments.
  EXPECT_EQ(again.WaitExit(), 1);
  EXPECT_NE(again.Log().find("player.dat is there already"), std::string::npos) << again.Log();
  EXPECT_EQ(fixture.ReadFile("try/keld/player.dat"), players);

  // Another directory: written, the bank left as it is.
  PipedProgram other({tool, fixture.Path("try/other"), "3"}, fixture.Root());
  EXPECT_EQ(other.WaitExit(), 0) << other.Log();
  // A bank with records does not stop the tool from writing a fresh directory; it is player.dat in
  // the target that does.
  EXPECT_EQ(fixture.ReadFile("try/quillaby/bank.dat"), bank);
  EXPECT_NE(fixture.ReadFile("try/other/info.1").find("\r\nThorgrim\r\n"), std::string::npos);

  // 7 is a number but outside 0 to 4, so it is refused as a usage error, before the directory is
  // made.
  PipedProgram wrong({tool, fixture.Path("try/third"), "7"}, fixture.Root());
  EXPECT_EQ(wrong.WaitExit(), 2);
  EXPECT_NE(wrong.Log().find("usage: make-sample-keld <directory> [0-4]"), std::string::npos);
  EXPECT_FALSE(fixture.Exists("try/third"));
}

// All cases run in one fixture with no clean-up between them, so anything a case wrote by mistake
// would also fail the cases after it.
TEST(SampleKeldTest, HelpPrintsTheUsageAndAWrongArgumentIsRefused) {
  HostFixture fixture;
  const std::string program = fixture.Path("try/quillaby");
  std::filesystem::create_directories(program);
  const std::string tool = InstallProgram(program, "make-sample-keld");
  const std::string keld = fixture.Path("try/keld");
  const std::string usage = "usage: make-sample-keld <directory> [0-4]\n";
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;  // 0: the usage on standard output; else on standard error
  } cases[] = {
      {"--help", {"--help"}, 0},
      {"-h", {"-h"}, 0},
      {"no argument", {}, 2},
      {"an option it does not know", {"--version"}, 2},
      {"--help beside a directory", {"--help", keld}, 2},
      {"a directory named like an option", {"-h", "1"}, 2},
      {"a caller that is no number", {keld, "x"}, 2},
      {"a negative caller", {keld, "-1"}, 2},
      {"three arguments", {keld, "1", "2"}, 2},
  };
  for (const auto& c : cases) {
    // The program's own path comes first, as argv[0]; the case's arguments follow it.
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    PipedProgram run(argv, fixture.Root());
    EXPECT_EQ(run.WaitExit(), c.ExitCode) << c.Name;
    // The usage belongs on one stream and the other must stay empty; which is which turns on the
    // exit code.
    const std::string& with_usage = c.ExitCode == 0 ? run.Output() : run.Log();
    const std::string& other = c.ExitCode == 0 ? run.Log() : run.Output();
    // Only the start is compared, because the help goes on with the list of callers.
    EXPECT_TRUE(with_usage.starts_with(usage)) << c.Name << ": " << with_usage;
    EXPECT_EQ(other, "") << c.Name;
    EXPECT_FALSE(fixture.Exists("try/keld")) << c.Name << ": it wrote the directory";
    EXPECT_FALSE(fixture.Exists("try/quillaby/bank.dat")) << c.Name << ": it wrote the bank";
    if (c.ExitCode == 0) {
      // Who the callers are.
      EXPECT_NE(with_usage.find("\n  0  Gwendolyn, level 4, 2500 gold (the default)\n"),
                std::string::npos)
          << with_usage;
      EXPECT_NE(with_usage.find("\n  4  Pip, level 2, 0 gold\n"), std::string::npos) << with_usage;
    }
  }
}

TEST(SampleKeldTest, WhatCannotBeWrittenIsNamedWithTheSystemsReason) {
  HostFixture fixture;
  const std::string program = fixture.Path("try/quillaby");
  std::filesystem::create_directories(program);
  const std::string tool = InstallProgram(program, "make-sample-keld");
  // A regular file in the middle of the path makes the directory impossible to create, even for
  // root, whom permission bits would not stop.
  fixture.WriteFile("try/file", "");
  PipedProgram under_a_file({tool, fixture.Path("try/file/keld")}, fixture.Root());
  EXPECT_EQ(under_a_file.WaitExit(), 1);
  // The whole message is compared. The path in it ends in a slash although the argument had none.
  EXPECT_EQ(under_a_file.Log(), "make-sample-keld: cannot make the directory " +
                                    fixture.Path("try/file/keld/") + ": Not a directory\n");
}

// cmake --install fills the program directory and its manual pages, printing each file's own
// path, and creates an empty bank.dat where there is none, never replacing one.
TEST(InstallTest, TheProgramDirectoryGetsAnEmptyBankOnceAndCleanPaths) {
  HostFixture fixture;
  const std::string prefix = fixture.Path("opt/keld/quillaby");
  // The quotes keep paths with spaces whole for the shell, and 2>&1 is needed because popen's pipe
  // carries standard output only.
  const std::string command = std::string("'") + QUILL_CMAKE + "' --install '" + QUILL_BUILD_DIR +
                              "' --prefix '" + prefix + "' 2>&1";
  auto install = [&] {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char chunk[256];
    while (const size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    // pclose gives the shell's wait status, which is 0 only when the command exited with 0.
    EXPECT_EQ(::pclose(pipe), 0) << out;
    return out;
  };
  const std::string first = install();
  EXPECT_EQ(first.find("/./"), std::string::npos) << first;
  for (const char* name :
       {"QUILLABY", "names.txt", "make-sample-keld", "quill-records", "man/man1/QUILLABY.1",
        "man/man1/quill-records.1", "man/man1/make-sample-keld.1"}) {
    // CMake prints "Installing:" for a file it writes and "Up-to-date:" for one already in place,
    // so this holds for the first install only. The line end in the text pins the full path.
    EXPECT_NE(first.find("Installing: " + prefix + "/" + name + "\n"), std::string::npos)
        << name << "\n"
        << first;
  }
  EXPECT_EQ(fixture.ReadFile("opt/keld/quillaby/bank.dat"), "");
  // The explicit length is needed: the literal holds zero bytes, and without it the string would
  // stop after the first byte.
  const std::string bank("\x01\x00\x02\x00\x03\x00", 6);
  fixture.WriteFile("opt/keld/quillaby/bank.dat", bank);
  // The second install meets a bank that is no longer empty; its output is shown if the bank was
  // changed.
  const std::string again = install();
  EXPECT_EQ(fixture.ReadFile("opt/keld/quillaby/bank.dat"), bank) << again;
}

}  // namespace
}  // namespace quill::testing
