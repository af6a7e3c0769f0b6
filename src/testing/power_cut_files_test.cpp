/*
 * Checks the in-memory layer itself, so that tests built on it can rely on what it says a power
 * cut leaves. The first test runs short sequences of writes, removals and syncs and compares what
 * Survivors() holds with what was made durable. The second tears unsynced writes at sector
 * boundaries, and the third cuts the power and expects operations to fail without effect.
 */
#include "testing/power_cut_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace quill::testing {
namespace {

constexpr const char* kFile = "/d/file";

// A failed ASSERT leaves this helper only: the test is marked as failed but its caller runs on.
void WriteAll(PowerCutFiles& files, int fd, const std::string& text, off_t at = 0) {
  ASSERT_EQ(files.WriteAt(fd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
}

void SyncDirectory(PowerCutFiles& files) {
  const int dir = files.Open("/d", O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(dir, 0);
  ASSERT_EQ(files.Sync(dir), 0);
  files.Close(dir);
}

// What each kind of write leaves after the power goes: only what was made durable.
TEST(PowerCutFilesTest, ACutKeepsWhatWasSyncedAndNothingElse) {
  // In Survives, nullopt means that the file is gone, while an empty string means that its name is
  // there without any data.
  const struct {
    const char* Name;
    std::function<void(PowerCutFiles&)> Steps;
    std::optional<std::string> Survives;
  } cases[] = {
      {"a write not synced",
       [](PowerCutFiles& files) {
         const int fd = files.Open(kFile, O_RDWR, 0);
         // Three bytes at offset 1 turn "old" into "oNEW", one byte longer, so the result shows
         // both the kept byte and the growth.
         WriteAll(files, fd, "NEW", 1);
       },
       "old"},
      {"a write synced",
       [](PowerCutFiles& files) {
         const int fd = files.Open(kFile, O_RDWR, 0);
         WriteAll(files, fd, "NEW", 1);
         files.Sync(fd);
       },
       "oNEW"},
      {"a write synced, then one more",
       [](PowerCutFiles& files) {
         const int fd = files.Open(kFile, O_RDWR, 0);
         WriteAll(files, fd, "NEW", 1);
         files.Sync(fd);
         // The file now holds "xNEW", but the sync came before this write, so the disk still has
         // "oNEW".
         WriteAll(files, fd, "x", 0);
       },
       "oNEW"},
      {"a removal without the directory's sync", [](PowerCutFiles& files) { files.Unlink(kFile); },
       "old"},
      {"a removal with the directory's sync",
       [](PowerCutFiles& files) {
         files.Unlink(kFile);
         SyncDirectory(files);
       },
       std::nullopt},
      {"a new file synced, its name not",
       [](PowerCutFiles& files) {
         files.Unlink(kFile);
         // The old name must leave the disk first, or "old" would survive under it and hide what
         // happens to the new file.
         SyncDirectory(files);
         const int fd = files.Open(kFile, O_RDWR | O_CREAT | O_EXCL, 0666);
         WriteAll(files, fd, "new");
         files.Sync(fd);
       },
       std::nullopt},
      {"a new file's name synced, its data not",
       [](PowerCutFiles& files) {
         files.Unlink(kFile);
         SyncDirectory(files);
         const int fd = files.Open(kFile, O_RDWR | O_CREAT | O_EXCL, 0666);
         WriteAll(files, fd, "new");
         // The name is durable and leads to a node whose data was never synced, hence the empty
         // file.
         SyncDirectory(files);
       },
       ""},
      {"a new file and its name synced",
       [](PowerCutFiles& files) {
         files.Unlink(kFile);
         SyncDirectory(files);
         const int fd = files.Open(kFile, O_RDWR | O_CREAT | O_EXCL, 0666);
         WriteAll(files, fd, "new");
         files.Sync(fd);
         // Both syncs are needed, though this layer gives the same result in either order.
         SyncDirectory(files);
       },
       "new"},
  };
  for (const auto& c : cases) {
    // A new layer for each case, so no names or unsynced data carry over.
    PowerCutFiles files({"/d"});
    files.Put(kFile, "old");
    c.Steps(files);
    EXPECT_EQ(files.Survivors()->Content(kFile), c.Survives) << c.Name;
  }
}

// An unsynced write of 236 bytes at 4012 straddles sector 7 and sector 8 (the page boundary at
// 4096): each sector comes back new or old on its own, never part of a sector; a synced sector
// never changes back.
TEST(PowerCutFilesTest, AnUnsyncedWriteTearsAtSectorBoundariesOnly) {
  PowerCutFiles files({"/d"});
  const std::string old_bytes(5000, 'o');
  files.Put(kFile, old_bytes);
  const int fd = files.Open(kFile, O_RDWR, 0);
  // 84 of the bytes fall in sector 7 (4012 to 4095) and 152 in sector 8 (4096 to 4247).
  WriteAll(files, fd, std::string(236, 'N'), 4012);
  EXPECT_EQ(files.UnsyncedSectors(kFile), (std::vector<size_t>{7, 8}));
  const struct {
    const char* Name;
    std::set<size_t> Written;
    size_t NewFrom, NewTo;  // the bytes that come back new
  } cases[] = {
      {"neither sector", {}, 0, 0},
      {"both", {7, 8}, 4012, 4248},
      {"the first page's sector only", {7}, 4012, 4096},
      {"the second page's sector only", {8}, 4096, 4248},
      {"a sector the write never touched", {3}, 0, 0},
  };
  for (const auto& c : cases) {
    std::string expected = old_bytes;
    // NewTo is exclusive; where it equals NewFrom nothing is replaced and the old bytes are
    // expected whole.
    expected.replace(c.NewFrom, c.NewTo - c.NewFrom, std::string(c.NewTo - c.NewFrom, 'N'));
    EXPECT_EQ(files.Survivors({{kFile, c.Written}})->Content(kFile), expected) << c.Name;
  }
  // A write past the end: the new sector, and the file's length, come back with it or not.
  WriteAll(files, fd, "tail", 5120);
  EXPECT_EQ(files.UnsyncedSectors(kFile), (std::vector<size_t>{7, 8, 10}))
      << "sector 9 grows by zeros only";
  // Sector 10 starts at 5120 and holds 4 new bytes, so bringing it back stretches the file to
  // 5124, with zeros from 5000 on.
  EXPECT_EQ(files.Survivors({{kFile, {10}}})->Content(kFile)->size(), 5124u);
  // Sector 7 lies inside the old length, so the file stays as long as it was on the disk.
  EXPECT_EQ(files.Survivors({{kFile, {7}}})->Content(kFile)->size(), 5000u);
  ASSERT_EQ(files.Sync(fd), 0);
  EXPECT_TRUE(files.UnsyncedSectors(kFile).empty());
  // Once synced, disk and file agree, and naming sectors as written changes nothing.
  EXPECT_EQ(files.Survivors({{kFile, {7, 8}}})->Content(kFile), files.Content(kFile));
}

TEST(PowerCutFilesTest, AfterTheCutEveryOperationFailsAndChangesNothing) {
  PowerCutFiles files({"/d"});
  files.Put(kFile, "old");
  const int fd = files.Open(kFile, O_RDWR, 0);
  // The file is opened before the cut so that the calls below fail for want of power, not for a
  // bad descriptor. Cutting at the present count makes the very next operation the first to fail.
  files.CutAfter(files.Steps());
  EXPECT_EQ(files.WriteAt(fd, "new", 3, 0), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(files.Sync(fd), -1);
  EXPECT_EQ(files.Open("/d/other", O_RDWR | O_CREAT, 0666), -1);
  EXPECT_TRUE(files.Cut());
  // Content() takes no step, so it can still be asked after the cut.
  EXPECT_EQ(files.Content(kFile), "old");
  EXPECT_EQ(files.Content("/d/other"), std::nullopt);
}

}  // namespace
}  // namespace quill::testing
