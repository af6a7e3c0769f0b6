#include "base/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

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

// From here on the kernel refuses every mknod as a file system that makes no nodes does.
bool RefuseEveryMknod() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mknodat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
#ifdef __NR_mknod
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mknod, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
#endif
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where no node can be made (some FUSE file systems answer a create but no mknod), the empty
// file is still made, by the exclusive open, and still only where nothing is by its name.
TEST(SystemFilesTest, WhereNoNodeCanBeMadeTheEmptyFileIsMadeByTheExclusiveOpen) {
  testing::HostFixture host;
  host.WriteFile("host/kept", "kept");
  ASSERT_EQ(::symlink("nowhere", host.Path("host/link").c_str()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Each outcome a bit of the exit code: 0 is every one as it should be.
    SystemFiles files;
    if (!RefuseEveryMknod()) ::_exit(1);
    const bool refused =
        ::mknod(host.Path("host/other").c_str(), S_IFREG | 0666, 0) != 0 && errno == EPERM;
    const bool made = files.CreateEmpty(host.Path("host/new"), 0666) == 0;
    const bool kept = files.CreateEmpty(host.Path("host/kept"), 0666) != 0 && errno == EEXIST;
    const bool linked = files.CreateEmpty(host.Path("host/link"), 0666) != 0 && errno == EEXIST;
    ::_exit((refused ? 0 : 2) | (made ? 0 : 4) | (kept ? 0 : 8) | (linked ? 0 : 16));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no filter, 2: mknod not refused, 4: not made, "
                                       "8: an existing file not refused, 16: a link not refused";
  struct stat info;
  ASSERT_EQ(::lstat(host.Path("host/new").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(host.ReadFile("host/kept"), "kept");
  EXPECT_FALSE(host.Exists("host/nowhere"));
  EXPECT_FALSE(host.Exists("host/other"));
}

}  // namespace
}  // namespace quill
