// Files in memory that remember what was made durable, and a power cut that keeps only that.
// A file's data is durable once the file is synced; a name (a file created, one removed) once its
// directory is synced. Cutting the power drops every write not yet durable and fails every later
// operation with EIO, as for a run that died there; Survivors() is then what the next start finds.
// A disk writes whole 512-byte sectors, not whole writes: an unsynced write that straddles a
// sector (or a 4 KiB page, eight sectors) can come back with some of its sectors new and the
// others old, which Survivors(written) plays.
//
// Paths are taken as given (no "..", no links); directories are the ones the layer is made with,
// and "." for paths without a slash. Every operation counts as one step, failed ones included.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace quill::testing {

class PowerCutFiles final : public FileSystem {
 public:
  static constexpr size_t kSectorSize = 512;

  explicit PowerCutFiles(std::vector<std::string> directories);

  // A file there and durable, with this content.
  void Put(const std::string& path, const std::string& content);
  // What the file holds now (not what would survive); nothing where there is no file.
  std::optional<std::string> Content(const std::string& path) const;
  // The steps taken so far.
  int Steps() const { return steps_; }
  // The power goes once this many steps are taken (0: before the first).
  void CutAfter(int steps) { cut_after_ = steps; }
  bool Cut() const { return cut_; }
  // A layer of what would survive a cut now: the durable names with their durable data.
  std::unique_ptr<PowerCutFiles> Survivors() const { return Survivors({}); }
  // The sectors of the file (512 bytes each, counted from its start) where what it holds differs
  // from what the disk holds, past the disk's end read as zeros: those that unsynced writes
  // changed. None where there is no file.
  std::vector<size_t> UnsyncedSectors(const std::string& path) const;
  // As Survivors(), but the sectors listed for a file come back as written, unsynced as they
  // are: the cut tore the unsynced writes at sector boundaries.
  std::unique_ptr<PowerCutFiles> Survivors(
      const std::map<std::string, std::set<size_t>>& written) const;

  int Open(const std::string& path, int flags, mode_t mode) override;
  int Close(int fd) override;
  int CreateEmpty(const std::string& path, mode_t mode) override;
  ssize_t Read(int fd, void* out, size_t size) override;
  ssize_t ReadAt(int fd, void* out, size_t size, off_t offset) override;
  ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) override;
  ssize_t Write(int fd, const void* data, size_t size) override;
  int Stat(int fd, struct stat* info) override;
  int Stat(const std::string& path, struct stat* info) override;
  int LinkStat(const std::string& path, struct stat* info) override;
  int Access(const std::string& path, int mode) override;
  int Truncate(int fd, off_t size) override;
  int Sync(int fd) override;
  int Unlink(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int LockRange(int, off_t, off_t) override { return 0; }  // one run on these files at a time
  int TestLockRange(int, off_t, off_t, bool* held) override {
    *held = false;
    return 0;
  }

 private:
  struct Node {
    std::string Data;    // as the file holds it now
    std::string Synced;  // as the disk holds it
  };
  struct OpenFile {
    std::shared_ptr<Node> Inode;  // none for a directory
    std::string Path;
    int Flags = 0;
    uint64_t Position = 0;
  };

  // Counts a step; false (errno EIO) once the power is gone, cutting it at its step.
  bool Step();
  OpenFile* Find(int fd);
  static std::string DirectoryOf(const std::string& path);
  static void FillStat(const Node* node, struct stat* info);

  std::set<std::string> directories_;
  std::map<std::string, std::shared_ptr<Node>> names_;    // as the directories hold them now
  std::map<std::string, std::shared_ptr<Node>> durable_;  // as the disk holds them
  std::map<int, OpenFile> open_;
  int next_fd_ = 3;
  int steps_ = 0;
  std::optional<int> cut_after_;
  bool cut_ = false;
};

}  // namespace quill::testing
