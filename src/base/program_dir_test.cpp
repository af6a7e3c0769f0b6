#include "base/program_dir.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::HostFixture;

// Where there is no /proc, the program's directory comes from the path it was started by: made
// absolute against the current directory, its links resolved; never the root or the current
// directory for a path that names no place.
TEST(ProgramDirTest, TheProgramsDirectoryWithoutProc) {
  HostFixture host;
  const std::string real = host.Path("program");
  host.WriteFile("program/QUILLABY", "");
  ASSERT_EQ(::symlink(real.c_str(), host.Path("linked").c_str()), 0);
  ASSERT_EQ(::symlink((real + "/QUILLABY").c_str(), host.Path("QUILLABY").c_str()), 0);
  char* saved = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(host.Root().c_str()), 0);
  const struct {
    const char* Name;
    std::string Path;
    std::optional<std::string> Directory;
  } cases[] = {
      {"absolute", real + "/QUILLABY", real},
      {"through a linked directory", host.Path("linked/QUILLABY"), real},
      {"relative, through a linked directory", "./linked/QUILLABY", real},
      {"a link to the program", "./QUILLABY", real},
      {"relative", "program/QUILLABY", real},
      {"at the root", "/QUILLABY", ""},
      {"no directory named", "QUILLABY", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryOfStartPath(c.Path.c_str()), c.Directory) << c.Name;
  }
  EXPECT_EQ(DirectoryOfStartPath(nullptr), std::nullopt);
  ASSERT_EQ(::chdir(saved), 0);
  std::free(saved);

  // Without the kernel's link: the path this test was started by, which the kernel keeps.
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  ASSERT_GT(n, 0);
  const std::string self_path(self, static_cast<size_t>(n));
  const std::string self_directory = self_path.substr(0, self_path.rfind('/'));
  const std::string no_proc = host.Path("no-proc/self/exe");
  EXPECT_EQ(ExecutableDirectory("QUILLABY", no_proc.c_str()), self_directory);
  EXPECT_EQ(ExecutableDirectory(nullptr), self_directory);
  // Then argv0, where the kernel kept none; and nothing where neither names a directory.
  EXPECT_EQ(ExecutableDirectory((real + "/QUILLABY").c_str(), no_proc.c_str(), nullptr), real);
  for (const char* started_by : {static_cast<const char*>(nullptr), "quill-records"}) {
    EXPECT_EQ(ExecutableDirectory("quill-records", no_proc.c_str(), started_by), std::nullopt);
  }
}

}  // namespace
}  // namespace quill
