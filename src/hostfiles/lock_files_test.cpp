#include "hostfiles/lock_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "testing/console_capture.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::HostFixture;

// Waits on a clock that takes no time but counts them.
class LockTest : public ::testing::Test {
 protected:
  HostFixture host;
  std::string data = host.Path("host/player.dat");
  std::string lock = host.Path("host/player.daX");
  testing::FakeClock clock;
  ClockInUse clock_in_use{clock};
};

TEST_F(LockTest, AnAbsentLockIsTakenAtOnce) {
  RequireFile(data, ConsoleNote);
  EXPECT_EQ(clock.Sleeps(), 0);
  EXPECT_EQ(host.ReadFile("host/player.daX"), "");
  ReleaseLock(data);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  ReleaseLock(data);  // no lock: nothing happens
}

TEST_F(LockTest, AHeldLockIsBrokenAfterTheNinthPoll) {
  host.WriteFile("host/player.daX", "");
  RequireFile(data, ConsoleNote);
  EXPECT_EQ(clock.Sleeps(), 9);
  EXPECT_EQ(clock.NowMs(), 450);
  EXPECT_TRUE(host.Exists("host/player.daX"));
}

TEST_F(LockTest, ALockItsHolderRemovesAfter120MsIsTakenAfterTheThirdPoll) {
  host.WriteFile("host/player.daX", "");
  clock.OnSleep([this](int64_t now) {
    if (now >= 120) ::unlink(lock.c_str());
  });
  RequireFile(data, ConsoleNote);
  EXPECT_EQ(clock.Sleeps(), 3);
  EXPECT_TRUE(host.Exists("host/player.daX"));
}

TEST(FileExistsTest, DirectoriesDoNotCountHiddenFilesDo) {
  HostFixture host;
  host.WriteFile("host/.hidden", "");
  EXPECT_TRUE(FileExists(host.Path("host/.hidden")));
  EXPECT_FALSE(FileExists(host.Path("host")));
  EXPECT_FALSE(FileExists(host.Path("host/")));
  EXPECT_FALSE(FileExists(host.Path("host/nothing")));
  EXPECT_EQ(LockFilePath("/a/bank.dat"), "/a/bank.daX");
}

TEST(RequireFileTest, AMissingFileIsNamedOnTheConsoleAndInErrorLog) {
  HostFixture host;
  host.Remove("host/player.dat");
  host.WriteFile("error.log", "an older entry\r\n");
  testing::ConsoleCapture console;
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(host.Root().c_str()), 0);
  const std::string path = host.HostDir() + "player.dat";
  const int code = RunProgram([&](ExitProcedures&) { RequireFile(path, ConsoleNote); });
  ASSERT_EQ(::chdir(cwd), 0);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(host.ReadFile("error.log"), path + " Did Not Exist!\r\n");
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_EQ(console.Text(), path + " does not exist!\r\n");
}

}  // namespace
}  // namespace quill
