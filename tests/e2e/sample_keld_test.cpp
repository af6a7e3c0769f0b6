// make-sample-keld, the sysop's way to try the module before KELD is there: the directory it
// writes plays, and it never writes over a KELD directory or a bank.
#include <sys/stat.h>

#include <filesystem>

#include "e2e_support.h"

namespace quill::testing {
namespace {

TEST(SampleKeldTest, ASampleDirectoryPlaysAndNoKeldDirectoryOrBankIsWrittenOver) {
  HostFixture fixture;
  const std::string program = fixture.Path("try/quillaby"), keld = fixture.Path("try/keld");
  std::filesystem::create_directories(program);
  const std::string tool = InstallProgram(program, "make-sample-keld");
  const std::string quillaby = InstallBinary(program);

  PipedProgram first({tool, keld}, fixture.Root());
  EXPECT_EQ(first.WaitExit(), 0) << first.Log();
  for (const char* name : {"player.dat", "info.1", "node1.dat", "lognow.txt", "3rdparty.dat"}) {
    EXPECT_TRUE(fixture.Exists(std::string("try/keld/") + name)) << name;
  }
  EXPECT_EQ(fixture.ReadFile("try/quillaby/bank.dat"), "");

  {
    PtyTerminal term({quillaby, "1", keld + "/"}, keld);
    WalkIntoTheSquare(term);
    term.Send("g");
    ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
    term.Send(" ");
    EXPECT_EQ(term.WaitExit(), 0) << term.ScreenText();
  }
  const std::string players = fixture.ReadFile("try/keld/player.dat");
  EXPECT_EQ(players.size(), 5u * kPlayerRecordSize);

  // A bank that holds records, and the directory again: refused, nothing touched.
  const std::string bank("\x01\x00\x02\x00\x03\x00", 6);
  fixture.WriteFile("try/quillaby/bank.dat", bank);
  PipedProgram again({tool, keld}, fixture.Root());
  EXPECT_EQ(again.WaitExit(), 1);
  EXPECT_NE(again.Log().find("player.dat is there already"), std::string::npos) << again.Log();
  EXPECT_EQ(fixture.ReadFile("try/keld/player.dat"), players);

  // Another directory: written, the bank left as it is.
  PipedProgram other({tool, fixture.Path("try/other"), "3"}, fixture.Root());
  EXPECT_EQ(other.WaitExit(), 0) << other.Log();
  EXPECT_EQ(fixture.ReadFile("try/quillaby/bank.dat"), bank);
  EXPECT_NE(fixture.ReadFile("try/other/info.1").find("\r\nThorgrim\r\n"), std::string::npos);

  PipedProgram wrong({tool, fixture.Path("try/third"), "7"}, fixture.Root());
  EXPECT_EQ(wrong.WaitExit(), 2);
  EXPECT_NE(wrong.Log().find("usage: make-sample-keld <directory> [0-4]"), std::string::npos);
  EXPECT_FALSE(fixture.Exists("try/third"));
}

TEST(SampleKeldTest, HelpPrintsTheUsageAndAWrongArgumentIsRefused) {
  HostFixture fixture;
  const std::string program = fixture.Path("try/quillaby");
  std::filesystem::create_directories(program);
  const std::string tool = InstallProgram(program, "make-sample-keld");
  const std::string keld = fixture.Path("try/keld");
  const std::string usage = "usage: make-sample-keld <directory> [0-4]\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;  // 0: the usage on standard output; else on standard error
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
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    PipedProgram run(argv, fixture.Root());
    EXPECT_EQ(run.WaitExit(), c.exit_code) << c.name;
    const std::string& with_usage = c.exit_code == 0 ? run.Output() : run.Log();
    const std::string& other = c.exit_code == 0 ? run.Log() : run.Output();
    EXPECT_TRUE(with_usage.starts_with(usage)) << c.name << ": " << with_usage;
    EXPECT_EQ(other, "") << c.name;
    EXPECT_FALSE(fixture.Exists("try/keld")) << c.name << ": it wrote the directory";
    EXPECT_FALSE(fixture.Exists("try/quillaby/bank.dat")) << c.name << ": it wrote the bank";
  }
}

}  // namespace
}  // namespace quill::testing
