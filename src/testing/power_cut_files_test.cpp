/*
 * Checks the in-memory power-cut layer by itself, so that tests built on it can rely on what it
 * says survives. One test runs short sequences of writes, syncs and removals on a fresh file and
 * compares what is left with the expected content. The other cuts the power at a chosen step and
 * checks that later operations fail and leave the files alone.
 */
#include "testing/power_cut_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace quill::testing {
namespace {

constexpr const char* kFile = "/d/file";

void WriteAll(PowerCutFiles& files, int fd, const std::string& text, off_t at = 0) {
  // A failed assertion leaves this helper only, not the test that called it.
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
  // Each case starts from a durable "old" in its own layer; an empty optional means that no file
  // survives.
  const struct {
    const char* Name;
    std::function<void(PowerCutFiles&)> Steps;
    std::optional<std::string> Survives;
  } cases[] = {
      {"a write not synced",
       [](PowerCutFiles& files) {
         const int fd = files.Open(kFile, O_RDWR, 0);
         // Written at offset 1, "NEW" turns "old" into "oNEW" in memory, while the synced bytes
         // remain "old".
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
         // Memory now holds "xNEW", but the copy taken by the sync before it is what survives.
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
         // The removal is made durable first; otherwise the old name would still be on the disk
         // and "old" would survive, hiding what happens to the new file.
         files.Unlink(kFile);
         SyncDirectory(files);
         const int fd = files.Open(kFile, O_RDWR | O_CREAT | O_EXCL, 0666);
         WriteAll(files, fd, "new");
         // The data is synced, but no durable name leads to it, so nothing is found.
         files.Sync(fd);
       },
       std::nullopt},
      {"a new file's name synced, its data not",
       [](PowerCutFiles& files) {
         files.Unlink(kFile);
         SyncDirectory(files);
         const int fd = files.Open(kFile, O_RDWR | O_CREAT | O_EXCL, 0666);
         WriteAll(files, fd, "new");
         // The reverse case: the name is durable while the node's synced bytes are still empty, so
         // an empty file survives.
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
         SyncDirectory(files);
       },
       "new"},
  };
  for (const auto& c : cases) {
    PowerCutFiles files({"/d"});
    files.Put(kFile, "old");
    c.Steps(files);
    // Survivors can be asked without cutting the power, so no case needs to know how many steps it
    // takes.
    EXPECT_EQ(files.Survivors()->Content(kFile), c.Survives) << c.Name;
  }
}

TEST(PowerCutFilesTest, AfterTheCutEveryOperationFailsAndChangesNothing) {
  PowerCutFiles files({"/d"});
  files.Put(kFile, "old");
  const int fd = files.Open(kFile, O_RDWR, 0);
  // Setting the limit to the steps already taken makes the very next operation fail: the open was
  // step 1, so the write finds 1 >= 1.
  files.CutAfter(files.Steps());
  EXPECT_EQ(files.WriteAt(fd, "new", 3, 0), -1);
  EXPECT_EQ(errno, EIO);
  // The cut lasts: operations after the first failure are refused too, including one that would
  // create a file.
  EXPECT_EQ(files.Sync(fd), -1);
  EXPECT_EQ(files.Open("/d/other", O_RDWR | O_CREAT, 0666), -1);
  EXPECT_TRUE(files.Cut());
  // Content bypasses the step counter, so it can still show that neither the refused write nor the
  // refused creation left a trace.
  EXPECT_EQ(files.Content(kFile), "old");
  EXPECT_EQ(files.Content("/d/other"), std::nullopt);
}

}  // namespace
}  // namespace quill::testing
