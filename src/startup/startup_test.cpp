#include "startup/startup.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "doorkit/control_file.h"
#include "doorkit/drop_file.h"
#include "hostfiles/node_info.h"
#include "testing/console_capture.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::BadFile;
using testing::HostFixture;

// In place of each node file a door run reads at its start, whatever is no regular file or is
// too large for its kind ends the run at once: a run-time error before the kit has started, the
// kit's failure to open after. The caller's record stays as it was and no lock is left behind.
TEST(StartupTest, ANodeFileOfTheWrongKindEndsTheRunAtOnce) {
  const struct {
    const char* Name;
    const char* Relative;
    size_t Bound;
    bool DropFile;
    const char* KitSays;  // before the file's path; nullptr: read before the kit starts
  } files[] = {
      {"the node information file", "host/info.1", kNodeInfoBound, false, nullptr},
      {"the node control file", "host/node1.dat", kControlFileBound, false,
       "Cannot read the node control file "},
      {"the drop file", "host/DOOR32.SYS", kDropFileBound, true, ""},
  };
  for (const auto& file : files) {
    for (const BadFile kind : testing::kBadFiles) {
      const std::string name = std::string(file.Name) + " as " + BadFileName(kind);
      HostFixture host;
      const std::string path = host.Path(file.Relative);
      if (file.DropFile) host.WriteFile("host/node1.dat", "LOCAL\r\nDROPFILE " + path + "\r\n");
      host.PlaceBadFile(file.Relative, kind, file.Bound);
      const std::string before = host.PlayerFileBytes();
      testing::ConsoleCapture console(host.Screen());
      const int exit_code = host.RunDoor("");

      if (!file.KitSays) {
        EXPECT_EQ(exit_code, kind == BadFile::kOneByteTooMany ? 100 : 5) << name;
      } else {
        const std::string why = kind == BadFile::kDirectory        ? "Is a directory"
                                : kind == BadFile::kOneByteTooMany ? "larger than 65536 bytes"
                                                                   : "not a regular file";
        EXPECT_EQ(exit_code, 0) << name;
        // The kit cannot tell whether the console is the caller's: the reason is the sysop's.
        const std::string log = host.Exists("QUILLABY.LOG") ? host.ReadFile("QUILLABY.LOG") : "";
        EXPECT_NE(log.find("The door kit cannot start: " + std::string(file.KitSays) + path + ": " +
                           why + "\n"),
                  std::string::npos)
            << name << ": " << log;
        EXPECT_EQ(console.Text().find(path), std::string::npos) << name << ": " << console.Text();
      }
      EXPECT_EQ(host.PlayerFileBytes(), before) << name;
      EXPECT_FALSE(host.Exists("host/player.daX")) << name;
    }
  }
}

// Where there is no /proc, the program's directory comes from the path it was started by: made
// absolute against the current directory, its links resolved; never the root or the current
// directory for a path that names no place.
TEST(StartupTest, TheProgramsDirectoryWithoutProc) {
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
  EXPECT_EQ(ExecutableDirectory("QUILLABY", host.Path("no-proc/self/exe").c_str()), self_directory);
  EXPECT_EQ(ExecutableDirectory(nullptr), self_directory);
}

}  // namespace
}  // namespace quill
