// The setup screen end to end: the real QUILLABY CONFIG on a pseudo-terminal, the host game's
// module list on the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "setup/module_list.h"
#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"
#include "testing/traced_program.h"

namespace quill {
namespace {

using namespace std::string_literals;
using testing::BadFile;
using testing::HostFixture;
using testing::InstallBinary;
using testing::PtyTerminal;

// PC colours as the screen shows them.
constexpr int kGreen = 2, kRed = 4, kLightGreen = 10, kLightCyan = 11, kYellow = 14, kWhite = 15;

// Wide enough that the prompt with a temporary directory's path never wraps.
constexpr int kRows = 25, kCols = 160;

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class SetupTest : public ::testing::Test {
 protected:
  SetupTest()
      : binary_(InstallBinary(host_.ProgramDir())),
        program_dir_(std::filesystem::canonical(host_.ProgramDir()).string()),
        host_path_(std::filesystem::canonical(host_.HostDir()).string() + "/") {}

  // The setup screen, started in a directory (the host game's by default).
  PtyTerminal& Start(std::string cwd = "", std::vector<std::string> argv = {}) {
    if (argv.empty()) argv = {binary_, "CONFIG"};
    term_ = std::make_unique<PtyTerminal>(argv, cwd.empty() ? host_.HostDir() : cwd, kRows, kCols);
    EXPECT_TRUE(term_->WaitFor("Please enter your KELD path")) << term_->ScreenText();
    return *term_;
  }

  // Types a line at the path question and waits for the check's answer (read from what the
  // program wrote: the menu may clear the screen at once).
  void Answer(std::string_view typed, std::string_view verdict = "VERIFIED!") {
    const size_t answers = Count(term_->RawOutput(), verdict);
    term_->Send(std::string(typed) + "\r");
    EXPECT_TRUE(term_->WaitUntil([&] { return Count(term_->RawOutput(), verdict) > answers; }))
        << term_->ScreenText();
  }

  // The menu, after a registration that showed its MORE line or at once.
  void WaitForMenu() {
    EXPECT_TRUE(term_->WaitUntil([&] {
      return term_->Row(0) == "(U)ninstall Quillabyrne" && term_->Row(1) == "(Q)uit CONFIG";
    })) << term_->ScreenText();
  }

  void Quit() {
    WaitForMenu();
    term_->Send("q");
    EXPECT_EQ(term_->WaitExit(), 0);
  }

  // The module's two lines, as the list holds them.
  std::string Entry() const {
    return program_dir_ + "/QUILLABY * " + host_path_ + "\r\n`%The `4Ashen Wyrm `%Quillabyrne\r\n";
  }

  std::string List() const { return host_.ReadFile("host/3rdparty.dat"); }
  void SetList(std::string_view content) const { host_.WriteFile("host/3rdparty.dat", content); }

  HostFixture host_;
  std::string binary_;
  std::string program_dir_;  // as the program finds itself: the real path
  std::string host_path_;    // the host directory's real path, ending in '/'
  std::unique_ptr<PtyTerminal> term_;
};

TEST_F(SetupTest, RegistrationAppendsTheEntryAndShowsInstalled) {
  SetList("A\r\nB");
  PtyTerminal& term = Start();
  Answer(host_path_);
  ASSERT_TRUE(term.WaitFor("<MORE>"));

  EXPECT_EQ(term.Row(0), "The Ashen Wyrm Quillabyrne Setup!");
  EXPECT_EQ(term.Row(1), "");
  EXPECT_EQ(term.Row(2), "");
  EXPECT_EQ(term.Row(3), "  Please enter your KELD path (" + host_path_ + "): " + host_path_);
  EXPECT_EQ(term.Row(4), "");
  EXPECT_EQ(term.Row(5), "Path is...VERIFIED!");
  EXPECT_EQ(term.Row(6), "");
  EXPECT_EQ(term.Row(7), "Installed!");
  EXPECT_EQ(term.Row(8), "");
  EXPECT_EQ(term.Row(9), "<MORE>");
  EXPECT_EQ(term.ForegroundAt(0, 0), kWhite);
  EXPECT_EQ(term.ForegroundAt(0, 4), kRed);
  EXPECT_EQ(term.ForegroundAt(0, 15), kWhite);
  EXPECT_EQ(term.ForegroundAt(3, 2), kGreen);
  EXPECT_EQ(term.ForegroundAt(3, 30), kLightGreen);
  EXPECT_EQ(term.ForegroundAt(3, 31), kYellow);
  EXPECT_EQ(term.ForegroundAt(3, 31 + static_cast<int>(host_path_.size()) + 1), kLightCyan);
  EXPECT_EQ(term.ForegroundAt(5, 0), kGreen);
  EXPECT_EQ(term.ForegroundAt(5, 10), kLightGreen);
  EXPECT_EQ(term.ForegroundAt(7, 0), kWhite);
  EXPECT_EQ(term.ForegroundAt(9, 0), kGreen);
  EXPECT_EQ(term.ForegroundAt(9, 1), kLightGreen);

  // The list is written before the MORE line waits for its key.
  EXPECT_EQ(List(), "A\r\nB\r\n" + Entry());
  term.Send("x");
  WaitForMenu();
  EXPECT_EQ(term.ForegroundAt(0, 0), kLightGreen);
  EXPECT_EQ(term.ForegroundAt(0, 1), kGreen);
  EXPECT_EQ(term.ForegroundAt(0, 3), kGreen);
  Quit();
}

TEST_F(SetupTest, EmptyLineTakesTheWorkingDirectory) {
  SetList("");
  PtyTerminal& term = Start(host_.HostDir(), {binary_, "config"});
  EXPECT_EQ(term.Row(3), "  Please enter your KELD path (" + host_path_ + "):");
  Answer("");
  ASSERT_TRUE(term.WaitFor("Installed!"));
  EXPECT_EQ(List(), "\r\n" + Entry());
  term.Send(" ");
  Quit();
}

TEST_F(SetupTest, InvalidAsksAgainAndAPathGetsItsFinalSlash) {
  SetList("A\r\n");
  PtyTerminal& term = Start(host_.Root());  // no list in the working directory
  Answer("", "INVALID");
  EXPECT_EQ(term.Row(5), "Path is...INVALID");
  EXPECT_EQ(term.ForegroundAt(5, 10), kRed);
  ASSERT_TRUE(term.WaitUntil([&] { return Count(term.ScreenText(), "Please enter") == 2; }));
  // The file that is not there, by its path.
  EXPECT_EQ(term.Row(6),
            host_.Root() + "/3rdparty.dat is not there: KELD's module list, in its directory");
  EXPECT_EQ(term.Row(7), "");
  EXPECT_TRUE(term.Row(8).starts_with("  Please enter your KELD path ("));

  Answer(host_.Root() + "/none", "INVALID");
  EXPECT_EQ(term.Row(10), "Path is...INVALID");
  EXPECT_EQ(term.Row(11),
            host_.Root() + "/none/3rdparty.dat is not there: KELD's module list, in its directory");
  const std::string without_slash = host_path_.substr(0, host_path_.size() - 1);
  Answer(without_slash);
  EXPECT_EQ(term.Row(15), "Path is...VERIFIED!");
  ASSERT_TRUE(term.WaitFor("Installed!"));
  EXPECT_EQ(List(), "A\r\n" + Entry());
  term.Send("x");
  Quit();
}

TEST_F(SetupTest, UpperCaseListIsUsedUnderItsOwnName) {
  host_.WriteFile("host/3RDPARTY.DAT", "A\r\n");
  PtyTerminal& term = Start();
  Answer(host_path_);
  ASSERT_TRUE(term.WaitFor("Installed!"));
  EXPECT_EQ(host_.ReadFile("host/3RDPARTY.DAT"), "A\r\n" + Entry());
  EXPECT_FALSE(host_.Exists("host/3rdparty.dat"));
  term.Send("x");
  Quit();
}

TEST_F(SetupTest, RegisteredListIsUntouchedAndTheMenuFollowsAtOnce) {
  const std::string list = "A\r\nsome other QUILLABY words\r\nB";
  SetList(list);
  PtyTerminal& term = Start();
  Answer(host_path_);
  WaitForMenu();
  EXPECT_EQ(term.RawOutput().find("Installed!"), std::string::npos);
  EXPECT_EQ(List(), list);
  Quit();
}

TEST_F(SetupTest, RemovalAfterRegistrationThenASecondRemovalEnds) {
  SetList("A\r\nB\r\n");
  PtyTerminal& term = Start();
  Answer(host_path_);
  ASSERT_TRUE(term.WaitFor("Installed!"));
  term.Send("x");
  WaitForMenu();

  term.Send("u");
  ASSERT_TRUE(term.WaitFor("Uninstalled!"));
  ASSERT_TRUE(term.WaitFor("<MORE>"));
  EXPECT_EQ(term.Row(2), "Uninstalled!");
  EXPECT_EQ(term.Row(3), "<MORE>");
  EXPECT_EQ(term.ForegroundAt(2, 0), kWhite);
  EXPECT_EQ(List(), "A\r\nB\r\n");

  term.Send("x");
  WaitForMenu();
  term.Send("U");
  ASSERT_TRUE(term.WaitFor("The Quillabyrne has not been installed yet!"));
  EXPECT_EQ(term.Row(2), "The Quillabyrne has not been installed yet!");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(List(), "A\r\nB\r\n");
}

TEST_F(SetupTest, RemovalTakesTheLaterEntryAndTheLineAfterIt) {
  const struct {
    const char* Name;
    std::string List;
    std::vector<std::string> AfterEachRemoval;
  } cases[] = {
      {"two entries",
       "/a/QUILLABY * /1/\r\nT1\r\nB\r\n/b/QUILLABY * /2/\r\nT2\r\nC",
       {"/a/QUILLABY * /1/\r\nT1\r\nB\r\nC\r\n", "B\r\nC\r\n"}},
      {"entry on the last line", "A\r\nB\r\nx QUILLABY", {"A\r\nB\r\n"}},
  };
  for (const auto& c : cases) {
    SetList(c.List);
    PtyTerminal& term = Start();
    Answer(host_path_);
    for (const std::string& after : c.AfterEachRemoval) {
      WaitForMenu();
      const size_t removals = Count(term.RawOutput(), "Uninstalled!");
      term.Send("u");
      ASSERT_TRUE(term.WaitUntil([&] {
        return Count(term.RawOutput(), "Uninstalled!") > removals &&
               term.ScreenText().find("<MORE>") != std::string::npos;
      })) << c.Name;
      EXPECT_EQ(List(), after) << c.Name;
      term.Send("x");
    }
    Quit();
  }
}

TEST_F(SetupTest, QuitKeysEndWithExitCodeZeroAndOtherKeysShowTheMenuAgain) {
  const std::string list = "A\r\n" + Entry();
  SetList(list);
  for (std::string_view key : {"Q", "q", "\xFF"}) {
    PtyTerminal& term = Start();
    Answer(host_path_);
    WaitForMenu();
    term.Send("x");
    ASSERT_TRUE(term.WaitUntil([&] { return Count(term.RawOutput(), "ninstall") == 2; })) << key;
    term.Send(key);
    EXPECT_EQ(term.WaitExit(), 0) << key;
    EXPECT_EQ(List(), list) << key;
  }
}

TEST_F(SetupTest, ListsAreKeptWhole) {
  std::string long_list;
  for (int i = 0; i < 40; ++i)
    long_list += (i == 20 ? std::string(300, 'w') : "m" + std::to_string(i)) + "\r\n";
  const struct {
    const char* Name;
    std::string Before;
    std::string After;
  } cases[] = {
      {"empty list", "", "\r\n" + Entry()},
      {"last line without line end", "A\r\n\xEF\tB", "A\r\n\xEF\tB\r\n" + Entry()},
      {"40 lines, one of 300 characters", long_list, long_list + Entry()},
  };
  for (const auto& c : cases) {
    SetList(c.Before);
    PtyTerminal& term = Start();
    Answer(host_path_);
    ASSERT_TRUE(term.WaitFor("Installed!")) << c.Name;
    EXPECT_EQ(List(), c.After) << c.Name;
    term.Send("x");
    Quit();
  }
}

TEST_F(SetupTest, BankFileCreatedWhenMissingAndLeftAloneWhenPresent) {
  const struct {
    const char* Name;
    std::optional<std::string> BankBefore;
    std::string List;
    std::string BankAfter;
  } cases[] = {
      {"missing", std::nullopt, "A\r\n", ""},
      {"missing, registered already", std::nullopt, "A\r\n" + Entry(), ""},
      {"present", "\x01\x00\x02\x00\x03\x00"s, "A\r\n", "\x01\x00\x02\x00\x03\x00"s},
  };
  for (const auto& c : cases) {
    SetList(c.List);
    host_.Remove("program/bank.dat");
    if (c.BankBefore) host_.WriteFile("program/bank.dat", *c.BankBefore);
    PtyTerminal& term = Start();
    Answer(host_path_);
    if (c.List.find("QUILLABY") == std::string::npos) {
      ASSERT_TRUE(term.WaitFor("<MORE>")) << c.Name;
      term.Send("x");
    }
    WaitForMenu();
    ASSERT_TRUE(host_.Exists("program/bank.dat")) << c.Name;
    EXPECT_EQ(host_.ReadFile("program/bank.dat"), c.BankAfter) << c.Name;
    term.Send("q");
    EXPECT_EQ(term.WaitExit(), 0) << c.Name;
  }
}

// bank.dat is made only where nothing is: a symbolic link in its place is never followed, neither
// one that leads nowhere nor one put there between the look for the file and its making (the
// traced program is held at the making while the link is planted). The setup ends with "file
// access denied", the link and what it leads to stay as they were, and nothing is registered.
TEST_F(SetupTest, ABankFileLinkIsNeverFollowed) {
  const struct {
    const char* Name;
    std::optional<std::string> Target;  // what the link leads to; none: nothing
    bool PlantedAtTheMaking;            // else there from the start
  } cases[] = {
      {"a link to nowhere", std::nullopt, false},
      {"a link to a file, put there after the look", "\x01\x00 the sysop's\r\n"s, true},
  };
  for (const auto& c : cases) {
    SetList("A\r\n");
    host_.Remove("program/bank.dat");
    host_.Remove("elsewhere.dat");
    if (c.Target) host_.WriteFile("elsewhere.dat", *c.Target);
    const std::string link = host_.Path("program/bank.dat");
    if (!c.PlantedAtTheMaking) {
      ASSERT_EQ(::symlink(host_.Path("elsewhere.dat").c_str(), link.c_str()), 0);
    }
    host_.WriteFile("keys", host_path_ + "\r");
    bool planted = false;
    const testing::TracedEnd end = testing::RunTraced(
        {{binary_, "CONFIG"}, host_.HostDir(), host_.Path("keys"), host_.Path("out")},
        [&](pid_t pid, const testing::SyscallEntry& call) {
          // open(path, flags) or openat(directory, path, flags)
          const int path_arg = call.Number == SYS_openat ? 1 : 0;
          const bool opens = call.Number == SYS_openat
#ifdef SYS_open
                             || call.Number == SYS_open
#endif
              ;
          if (c.PlantedAtTheMaking && !planted && opens && (call.Args[path_arg + 1] & O_CREAT) &&
              testing::StringAt(pid, call.Args[path_arg]) == link) {
            planted = ::symlink(host_.Path("elsewhere.dat").c_str(), link.c_str()) == 0;
          }
          return testing::TraceAction::kGo;
        });
    EXPECT_EQ(planted, c.PlantedAtTheMaking) << c.Name;
    EXPECT_EQ(end.ExitCode, 5) << c.Name << ": " << host_.ReadFile("out");
    EXPECT_NE(host_.ReadFile("out").find("Runtime error 5 at "), std::string::npos)
        << c.Name << ": " << host_.ReadFile("out");
    struct stat info {};
    EXPECT_TRUE(::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << c.Name;
    EXPECT_EQ(host_.Exists("elsewhere.dat"), c.Target.has_value()) << c.Name;
    if (c.Target) {
      EXPECT_EQ(host_.ReadFile("elsewhere.dat"), *c.Target) << c.Name;
    }
    EXPECT_EQ(List(), "A\r\n") << c.Name;
  }
}

TEST_F(SetupTest, ListFailuresAreTheRunTimeErrorReportAndNothingIsLogged) {
  const struct {
    const char* Name;
    bool Unreadable;  // else: no room to write
    int ExitCode;
  } cases[] = {
      // Reading a process's own memory at address 0 fails with an I/O error.
      {"read", true, 162},
      // A file size limit of 0 makes every write fail as on a full disk.
      {"write", false, 101},
  };
  for (const auto& c : cases) {
    host_.Remove("host/3rdparty.dat");
    if (c.Unreadable) {
      ASSERT_EQ(::symlink("/proc/self/mem", host_.Path("host/3rdparty.dat").c_str()), 0);
    } else {
      SetList("A\r\n");
    }
    PtyTerminal& term = Start(
        "", c.Unreadable
                ? std::vector<std::string>{binary_, "CONFIG"}
                : std::vector<std::string>{
                      "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" CONFIG", binary_});
    Answer(host_path_);
    ASSERT_TRUE(term.WaitFor("Runtime error " + std::to_string(c.ExitCode) + " at ")) << c.Name;
    EXPECT_EQ(term.WaitExit(), c.ExitCode) << c.Name;
    EXPECT_EQ(term.ScreenText().find("Installed!"), std::string::npos) << c.Name;
    for (const char* log : {"host/error.log", "host/ERROR.LOG"}) {
      EXPECT_FALSE(host_.Exists(log)) << c.Name << " " << log;
    }
    if (!c.Unreadable) {
      EXPECT_EQ(host_.ReadFile("host/3rdparty.dat"), "A\r\n");  // kept whole
    }
  }
}

// /dev/zero as the list once kept CONFIG reading for ever. A directory in the list's place is no
// list at all: INVALID asks again (above).
TEST_F(SetupTest, AListThatIsNoRegularFileOrTooLargeEndsConfigAtOnce) {
  for (const BadFile kind : {BadFile::kLinkToDevZero, BadFile::kFifo, BadFile::kOneByteTooMany}) {
    host_.PlaceBadFile("host/3rdparty.dat", kind, kModuleListBound);
    const int exit_code = kind == BadFile::kOneByteTooMany ? 100 : 5;
    PtyTerminal& term = Start();
    Answer(host_path_);
    EXPECT_TRUE(term.WaitFor("Runtime error " + std::to_string(exit_code) + " at "))
        << BadFileName(kind) << ": " << term.ScreenText();
    EXPECT_EQ(term.WaitExit(), exit_code) << BadFileName(kind);
    if (kind == BadFile::kOneByteTooMany) {
      EXPECT_EQ(List(), std::string(kModuleListBound + 1, '1'));  // untouched
    }
  }
}

// The setup screen's waits for a typed line and for a key end for a signal as every other wait
// does: through the exit procedures, with the terminal's modes given back and the list as it was.
TEST_F(SetupTest, ASignalWhileTheSetupWaitsForKeysEndsItThroughTheExitProcedures) {
  const std::string list = "A\r\n" + Entry();
  SetList(list);
  const struct {
    const char* Name;
    int SignalNumber;
    bool AtMenu;
    int ExitCode;
  } cases[] = {{"SIGTERM at the path question", SIGTERM, false, 0},
               {"SIGHUP at the menu", SIGHUP, true, 0},
               {"SIGINT at the menu", SIGINT, true, 255}};
  for (const auto& c : cases) {
    PtyTerminal& term = Start();
    if (c.AtMenu) {
      Answer(host_path_);
      WaitForMenu();
    }
    term.Signal(c.SignalNumber);
    EXPECT_EQ(term.WaitExit(), c.ExitCode) << c.Name;
    EXPECT_TRUE(testing::SameTerminalModes(term.CurrentTermios(), term.TermiosAtStart())) << c.Name;
    EXPECT_EQ(List(), list) << c.Name;
  }
}

TEST_F(SetupTest, EndOfInputAtThePathQuestionEnds) {
  PtyTerminal& term = Start(host_.Root());  // no list here: an empty line would be INVALID
  term.Send("\x04");                        // the terminal's end of input
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(term.ScreenText().find("INVALID"), std::string::npos);
}

}  // namespace
}  // namespace quill
