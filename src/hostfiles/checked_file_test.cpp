#include "hostfiles/checked_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/program_end.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

std::string g_root;

TEST(CheckedFileTest, EachFailureEndsTheRunWithItsDosNumber) {
  testing::HostFixture host;
  g_root = host.Root();
  const struct {
    const char* name;
    void (*operation)(int, char**);
    int exit_code;
  } cases[] = {
      {"a file that is not there", [](int, char**) { CheckedFile::OpenRead(g_root + "/none"); }, 2},
      {"a directory that is not there",
       [](int, char**) { CheckedFile::OpenRead(g_root + "/none/file"); }, 2},
      {"a path through a file",
       [](int, char**) { CheckedFile::OpenRead(g_root + "/host/player.dat/x"); }, 3},
      {"a directory", [](int, char**) { CheckedFile::OpenReadWrite(g_root + "/host"); }, 5},
      {"appending to a file that is not there",
       [](int, char**) { CheckedFile::OpenAppend(g_root + "/none"); }, 2},
      {"a read past the end",
       [](int, char**) {
         uint8_t record[236];
         CheckedFile::OpenRead(g_root + "/host/player.dat").ReadAt(3 * 236, record);
       },
       100},
      {"a full disk", [](int, char**) { CheckedFile::OpenAppend("/dev/full").Write("x"); }, 101},
      {"a held error is the next operation's",
       [](int, char**) {
         HoldIoError(EACCES);
         CheckedFile::OpenRead(g_root + "/host/player.dat");
       },
       5},
      {"all is well",
       [](int, char**) {
         uint8_t record[236];
         CheckedFile file = CheckedFile::OpenReadWrite(g_root + "/host/player.dat");
         file.ReadAt(2 * 236, record);
         file.Close();
       },
       0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunProgram(c.operation, 0, nullptr), c.exit_code) << c.name;
    EXPECT_EQ(ErrorAddr.has_value(), false) << c.name;  // reported and cleared by the end
  }
}

TEST(CheckedFileTest, ReadUpToStopsAtTheEndAndReadAllTakesEverything) {
  testing::HostFixture host;
  const std::string big(20000, 'q');
  host.WriteFile("big", big);
  CheckedFile file = CheckedFile::OpenRead(host.Path("big"));
  uint8_t tail[10];
  EXPECT_EQ(file.ReadUpTo(19995, tail), 5u);
  EXPECT_EQ(file.ReadAll(), big);
  EXPECT_EQ(file.Size(), 20000u);
}

}  // namespace
}  // namespace quill
