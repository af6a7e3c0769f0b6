#include "base/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "testing/host_fixture.h"

namespace quill {
namespace {

// A write lock on bytes of a file, as one opening holds it and another finds it: the look needs
// no write access, sees only another opening's lock, and only where the ranges meet.
TEST(SystemFilesTest, ALockOnBytesIsFoundByAnotherOpeningWhereTheRangesMeet) {
  testing::HostFixture host;
  SystemFiles files;
  const std::string path = host.Path("host/player.dat");
  const int holder = files.Open(path, O_RDWR | O_CLOEXEC, 0);
  const int looker = files.Open(path, O_RDONLY | O_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  ASSERT_GE(looker, 0);
  ASSERT_EQ(files.LockRange(holder, 236, 236), 0);
  const struct {
    const char* Name;
    int Fd;
    off_t Offset, Length;
    bool Held;
  } cases[] = {
      {"the record before", looker, 0, 236, false},
      {"the locked record", looker, 236, 236, true},
      {"its last byte", looker, 471, 1, true},
      {"the record after", looker, 472, 236, false},
      {"the whole file", looker, 0, 0, true},
      {"the holder's own lock", holder, 236, 236, false},
  };
  for (const auto& c : cases) {
    bool held = !c.Held;
    ASSERT_EQ(files.TestLockRange(c.Fd, c.Offset, c.Length, &held), 0) << c.Name;
    EXPECT_EQ(held, c.Held) << c.Name;
  }
  // The lock goes with the holder's descriptor.
  files.Close(holder);
  bool held = true;
  ASSERT_EQ(files.TestLockRange(looker, 0, 0, &held), 0);
  EXPECT_FALSE(held);
  files.Close(looker);
}

// An empty file made in one call, only where nothing is by its name: a link, even one that leads
// nowhere, is not followed, and what is there is left as it was.
TEST(SystemFilesTest, AnEmptyFileIsMadeOnlyWhereNothingIsByItsName) {
  testing::HostFixture host;
  SystemFiles files;
  host.WriteFile("host/kept", "kept");
  ASSERT_EQ(::symlink("nowhere", host.Path("host/link").c_str()), 0);
  const struct {
    const char* Name;
    int Error;  // 0: made
  } cases[] = {{"host/new", 0}, {"host/kept", EEXIST}, {"host/link", EEXIST}, {"host", EEXIST}};
  const mode_t mask = ::umask(022);
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(files.CreateEmpty(host.Path(c.Name), 0666), c.Error == 0 ? 0 : -1) << c.Name;
    EXPECT_EQ(errno, c.Error) << c.Name;
  }
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::lstat(host.Path("host/new").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(host.ReadFile("host/kept"), "kept");
  EXPECT_FALSE(host.Exists("host/nowhere"));
}

}  // namespace
}  // namespace quill
