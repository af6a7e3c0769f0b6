#include "base/bounded_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::BadFile;
using testing::HostFixture;

TEST(BoundedFileTest, ReadsARegularFileUpToItsBoundWhole) {
  SystemFiles files;
  HostFixture host;
  const struct {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"empty", ""},
      {"short", "LOCAL\r\n"},
      {"exactly the bound", std::string(100, 'x')},
  };
  for (const auto& c : cases) {
    host.WriteFile("file", c.Content);
    std::string content = "left over";
    EXPECT_EQ(ReadBoundedFile(files, host.Path("file"), 100, &content), 0) << c.Name;
    EXPECT_EQ(content, c.Content) << c.Name;
  }
}

// None of these may wait: a FIFO without a writer would block the open, /dev/zero never ends.
TEST(BoundedFileTest, RefusesWhatIsNoRegularFileOrLargerThanTheBound) {
  SystemFiles files;
  HostFixture host;
  for (const BadFile kind : testing::kBadFiles) {
    host.PlaceBadFile("file", kind, 100);
    std::string content = "kept";
    const int failure = ReadBoundedFile(files, host.Path("file"), 100, &content);
    const int expected = kind == BadFile::kDirectory        ? EISDIR
                         : kind == BadFile::kOneByteTooMany ? kFileTooLarge
                                                            : kNotRegularFile;
    EXPECT_EQ(failure, expected) << BadFileName(kind);
    EXPECT_EQ(content, "kept") << BadFileName(kind);
  }
  std::string content;
  EXPECT_EQ(ReadBoundedFile(files, host.Path("none"), 100, &content), ENOENT);
}

// A file that shows no size (as those of /proc do) or grows while it is read is still held to
// its bound.
TEST(BoundedFileTest, AFileLargerThanItsSizeShowsIsHeldToTheBound) {
  SystemFiles files;
  std::string content;
  EXPECT_EQ(ReadBoundedFile(files, "/proc/self/maps", 10, &content), kFileTooLarge);
  ASSERT_EQ(ReadBoundedFile(files, "/proc/self/maps", 1 << 24, &content), 0);
  EXPECT_NE(content.find("[stack]"), std::string::npos);
}

TEST(BoundedFileTest, FailuresInWords) {
  EXPECT_EQ(FileReadFailureText(kNotRegularFile, 64), "not a regular file");
  EXPECT_EQ(FileReadFailureText(kFileTooLarge, 65536), "larger than 65536 bytes");
  EXPECT_EQ(FileReadFailureText(ENOENT, 64), "No such file or directory");
}

}  // namespace
}  // namespace quill
