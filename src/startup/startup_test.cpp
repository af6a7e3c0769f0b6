#include "startup/startup.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quill
