#include "hostfiles/lock_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "base/env.h"
#include "base/note_sink.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/local_console.h"
#include "doorkit/sysop_log.h"
#include "hostfiles/checked_file.h"
#include "testing/console_capture.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"
#include "testing/piped_program.h"
#include "testing/system_env.h"

namespace quill {
namespace {

using testing::HostFixture;

// The system's files, with a hook after every removal: a test can have a lock file come back the
// moment it is broken, as another node that creates it between the break and the waiter's own
// creation would.
struct WatchedFiles final : SystemFiles {
  int Unlink(const std::string& path) override {
    // The hook runs only after a removal that worked, so the errno of a failed one reaches
    // BreakLock untouched.
    const int result = SystemFiles::Unlink(path);
    if (result == 0 && AfterUnlink) AfterUnlink(path);
    return result;
  }
  std::function<void(const std::string& path)> AfterUnlink;
};

// Waits on a clock that takes no time but counts them.
class LockTest : public ::testing::Test {
 protected:
  HostFixture host;
  std::string data = host.Path("host/player.dat");
  std::string lock = host.Path("host/player.daX");
  testing::FakeClock clock;
  WatchedFiles files;
  Env env{clock, files};
  Console console{env};
  CheckedFiles checked{env};
};

TEST_F(LockTest, AnAbsentLockIsTakenAtOnce) {
  RequireFile(checked, data, ConsoleNoteWriter(console));
  EXPECT_EQ(clock.Sleeps(), 0);
  EXPECT_EQ(host.ReadFile("host/player.daX"), "");
  ReleaseLock(checked, data);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  ReleaseLock(checked, data);  // no lock: nothing happens
}

// A directory by the lock file's name is no lock file: the release leaves it, and no error.
TEST_F(LockTest, AReleaseLeavesADirectoryByTheLocksNameAndHoldsNoError) {
  ASSERT_EQ(::mkdir(lock.c_str(), 0755), 0);
  ReleaseLock(checked, data);
  EXPECT_EQ(checked.HeldError, 0);
  struct stat info;
  ASSERT_EQ(::stat(lock.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(LockTest, AHeldLockIsBrokenAfterTheNinthPoll) {
  host.WriteFile("host/player.daX", "");
  RequireFile(checked, data, ConsoleNoteWriter(console));
  EXPECT_EQ(clock.Sleeps(), 9);
  EXPECT_EQ(clock.NowMs(), 450);
  EXPECT_TRUE(host.Exists("host/player.daX"));
}

TEST_F(LockTest, ALockItsHolderRemovesAfter120MsIsTakenAfterTheThirdPoll) {
  host.WriteFile("host/player.daX", "");
  clock.OnSleep([this](int64_t now) {
    if (now >= 120) ::unlink(lock.c_str());
  });
  RequireFile(checked, data, ConsoleNoteWriter(console));
  EXPECT_EQ(clock.Sleeps(), 3);
  EXPECT_TRUE(host.Exists("host/player.daX"));
}

TEST_F(LockTest, ALockBackAfterEveryBreakIsBrokenAgainAfterEveryFurtherNinePolls) {
  host.WriteFile("host/player.daX", "");
  int comebacks = 0;
  files.AfterUnlink = [&](const std::string& path) {
    if (path != lock || comebacks == 4) return;
    ++comebacks;
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0666));
  };
  clock.OnSleep([](int64_t now) {
    if (now > 60000) EndProgram(99);  // a wait without end
  });
  const int code =
      RunProgram([&](ExitProcedures&) { RequireFile(checked, data, ConsoleNoteWriter(console)); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(comebacks, 4);
  EXPECT_EQ(clock.Sleeps(), 5 * kLockBreakPolls);
  EXPECT_TRUE(host.Exists("host/player.daX"));
}

// The sysop's notes of a run, as its sink got them.
std::string& Noted() {
  // Static, so that the note writer, a lambda without captures, can reach it.
  static std::string noted;
  return noted;
}

TEST_F(LockTest, ALockPathThatIsNoRegularFileIsAnIoErrorWithoutAWait) {
  const struct {
    const char* Name;
    std::function<void(const std::string& lock)> Make;
    int ExitCode;
    const char* Reason;  // as the note gives it
  } cases[] = {
      {"a directory", [](const std::string& at) { ::mkdir(at.c_str(), 0755); }, 5,
       "Is a directory"},
      {"a symbolic link that leads nowhere",
       [](const std::string& at) { ASSERT_EQ(::symlink("no/such/file", at.c_str()), 0); }, 3,
       "Too many levels of symbolic links"},
      {"a symbolic link to a file",
       [this](const std::string& at) { ASSERT_EQ(::symlink(data.c_str(), at.c_str()), 0); }, 3,
       "Too many levels of symbolic links"},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, 5,
       "not a regular file: a FIFO, a socket or a device"},
  };
  env.Notes.Write = [](std::string_view text) { Noted() += std::string(text) + "\n"; };
  for (const auto& c : cases) {
    HostFixture fresh;
    const std::string fresh_data = fresh.Path("host/player.dat");
    const std::string fresh_lock = fresh.Path("host/player.daX");
    c.Make(fresh_lock);
    const int sleeps = clock.Sleeps();
    Noted().clear();
    // The error is held by the lock's step and reported by the next checked operation.
    const int code = RunProgram([&](ExitProcedures&) {
      RequireFile(checked, fresh_data, ConsoleNoteWriter(console));
      CheckedFile::OpenRead(checked, fresh_data);
    });
    EXPECT_EQ(code, c.ExitCode) << c.Name;
    EXPECT_NE(Noted().find(fresh_lock + ": " + c.Reason), std::string::npos)
        << c.Name << ": " << Noted();
    EXPECT_EQ(clock.Sleeps(), sleeps) << c.Name;
    EXPECT_TRUE(fresh.Exists("host/player.daX")) << c.Name << ": left as it was";
  }
  env.Notes.Write = nullptr;
}

TEST_F(LockTest, ASignalThatEndsTheRunEndsTheWaitUnlessSignalsAreHeld) {
  host.WriteFile("host/player.daX", "");
  bool signalled = false;
  env.Signals.Act = [](void* flag, bool) {
    if (*static_cast<bool*>(flag)) EndProgram(0);
  };
  env.Signals.Context = &signalled;
  clock.OnSleep([&](int64_t now) { signalled = now == 150; });
  EXPECT_EQ(RunProgram(
                [&](ExitProcedures&) {
                  RequireFile(checked, data, ConsoleNoteWriter(console));
                  EndProgram(7);  // the lock taken: not this way
                },
                &env.Signals),
            0);
  EXPECT_EQ(clock.Sleeps(), 3);

  const int before = clock.Sleeps();
  clock.OnSleep([&](int64_t) { signalled = true; });
  {
    const SignalsHeld held(env.Signals);
    RequireFile(checked, data, ConsoleNoteWriter(console));  // its own lock: waited out and broken
  }
  EXPECT_EQ(clock.Sleeps() - before, kLockBreakPolls);
}

// As a user who may not change the host directory: the lock file cannot be removed (by a break
// or by the release), or cannot be made.
TEST(LockPermissionTest, ALockThatCannotBeRemovedOrMadeIsAnIoErrorAndNoWaitWithoutEnd) {
  for (const auto& [lock_there, release] : {std::pair{true, false}, {false, false}, {true, true}}) {
    HostFixture host;
    if (lock_there) host.WriteFile("host/player.daX", "");
    ASSERT_EQ(::chmod(host.Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(host.Path("host/player.dat").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(host.HostDir().c_str(), 0555), 0);
    const std::string data = host.Path("host/player.dat");
    testing::PipedProgram child([&] {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
      testing::SystemEnv system;
      CheckedFiles checked(system.RunEnv);
      return RunProgram([&](ExitProcedures&) {
        if (release) {
          ReleaseLock(checked, data);
        } else {
          RequireFile(checked, data, ConsoleNoteWriter(system.LocalConsole));
        }
        CheckedFile::OpenRead(checked, data);
      });
    });
    EXPECT_EQ(child.WaitExit(), 5) << (release ? "release" : lock_there ? "removal" : "creation");
    EXPECT_EQ(host.Exists("host/player.daX"), lock_there);
    ASSERT_EQ(::chmod(host.HostDir().c_str(), 0755), 0);
  }
}

TEST(FileExistsTest, DirectoriesDoNotCountHiddenFilesDo) {
  HostFixture host;
  testing::SystemEnv system;
  Env& env = system.RunEnv;
  host.WriteFile("host/.hidden", "");
  EXPECT_TRUE(FileExists(env, host.Path("host/.hidden")));
  EXPECT_FALSE(FileExists(env, host.Path("host")));
  EXPECT_FALSE(FileExists(env, host.Path("host/")));
  EXPECT_FALSE(FileExists(env, host.Path("host/nothing")));
  EXPECT_EQ(LockFilePath("/a/bank.dat"), "/a/bank.daX");
}

// error.log (or ERROR.LOG, the same name in another case) as a symbolic link: the note is a
// run-time error, path not found, and nothing is written where the link leads.
TEST(RequireFileTest, AMissingFileNoteNeverWritesThroughALink) {
  for (const char* name : {"error.log", "ERROR.LOG"}) {
    for (const testing::PlantedLink kind : testing::kPlantedLinks) {
      const std::string context = std::string(name) + " as " + PlantedLinkName(kind);
      HostFixture host;
      host.Remove("host/player.dat");
      host.PlantLink(name, kind);
      testing::SystemEnv system;
      CheckedFiles checked(system.RunEnv);
      testing::ConsoleCapture console(system.LocalConsole);
      char cwd[4096];
      ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
      ASSERT_EQ(::chdir(host.Root().c_str()), 0);
      const int code = RunProgram([&](ExitProcedures&) {
        RequireFile(checked, host.HostDir() + "player.dat", ConsoleNoteWriter(system.LocalConsole));
      });
      ASSERT_EQ(::chdir(cwd), 0);
      EXPECT_EQ(code, 3) << context;
      EXPECT_TRUE(host.PlantedTargetsUntouched()) << context;
    }
  }
}

TEST(RequireFileTest, AMissingFileIsNamedOnTheConsoleAndInErrorLog) {
  HostFixture host;
  host.Remove("host/player.dat");
  host.WriteFile("error.log", "an older entry\r\n");
  testing::SystemEnv system;
  testing::ConsoleCapture console(system.LocalConsole);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(host.Root().c_str()), 0);
  const std::string path = host.HostDir() + "player.dat";
  system.RunEnv.Notes.Write = [&](std::string_view text) {  // as start-up does
    SysopNote(system.LocalConsole, text);
  };
  CheckedFiles checked(system.RunEnv);
  const int code = RunProgram(
      [&](ExitProcedures&) { RequireFile(checked, path, ConsoleNoteWriter(system.LocalConsole)); });
  ASSERT_EQ(::chdir(cwd), 0);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(host.ReadFile("error.log"), path + " Did Not Exist!\r\n");
  EXPECT_FALSE(host.Exists("host/player.daX"));
  // The sysop's screen gets the reason below the standard line; the sysop's log keeps it.
  const std::string note =
      "A file the run needs is missing: " + path + ": No such file or directory";
  EXPECT_EQ(console.Text(), path + " does not exist!\r\n" + note + "\r\n");
  EXPECT_NE(host.ReadFile("QUILLABY.LOG").find(": " + note + "\n"), std::string::npos)
      << host.ReadFile("QUILLABY.LOG");
}

}  // namespace
}  // namespace quill
