#include "hostfiles/lock_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "testing/console_capture.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::HostFixture;

// A clock whose waits take no time; a hook runs at each wait with the time waited so far.
int64_t g_now = 0;
int g_waits = 0;
void (*g_on_wait)(int64_t now) = nullptr;
int64_t Now() { return g_now; }
void Sleep(int ms) {
  g_now += ms;
  ++g_waits;
  if (g_on_wait) g_on_wait(g_now);
}
constexpr Clock kCountingClock{Now, Sleep};

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 0;
    g_waits = 0;
    g_on_wait = nullptr;
    UseClock(&kCountingClock);
    data = host.Path("host/player.dat");
    lock = host.Path("host/player.daX");
  }
  void TearDown() override { UseClock(nullptr); }

  HostFixture host;
  std::string data, lock;
};

std::string g_lock;

TEST_F(LockTest, AnAbsentLockIsTakenAtOnce) {
  RequireFile(data, ConsoleNote);
  EXPECT_EQ(g_waits, 0);
  EXPECT_EQ(host.ReadFile("host/player.daX"), "");
  ReleaseLock(data);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  ReleaseLock(data);  // no lock: nothing happens
}

TEST_F(LockTest, AHeldLockIsBrokenAfterTheNinthPoll) {
  host.WriteFile("host/player.daX", "");
  RequireFile(data, ConsoleNote);
  EXPECT_EQ(g_waits, 9);
  EXPECT_EQ(g_now, 450);
  EXPECT_TRUE(host.Exists("host/player.daX"));
}

TEST_F(LockTest, ALockItsHolderRemovesAfter120MsIsTakenAfterTheThirdPoll) {
  host.WriteFile("host/player.daX", "");
  g_lock = lock;
  g_on_wait = [](int64_t now) {
    if (now >= 120) ::unlink(g_lock.c_str());
  };
  RequireFile(data, ConsoleNote);
  EXPECT_EQ(g_waits, 3);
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
  static std::string path;
  path = host.HostDir() + "player.dat";
  const int code = RunProgram([](int, char**) { RequireFile(path, ConsoleNote); }, 0, nullptr);
  ASSERT_EQ(::chdir(cwd), 0);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(host.ReadFile("error.log"), path + " Did Not Exist!\r\n");
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_EQ(console.Text(), path + " does not exist!\r\n");
}

}  // namespace
}  // namespace quill
