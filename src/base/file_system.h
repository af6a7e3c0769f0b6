// The file operations under the checked files, the lock files and the journal, as one small
// interface in the run's Env: the system's own in production, an in-memory one in tests that
// can cut the power. Each takes and returns what its system call does (a result of -1 sets
// errno), so the checked layer above keeps its one errno mapping.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace quill {

struct FileSystem {
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual int Close(int fd) = 0;
  // An empty regular file made where nothing is by that name (a symbolic link, one that leads
  // nowhere included, is EEXIST), as an open with O_CREAT | O_EXCL and its close make it, in one
  // call and with no descriptor.
  virtual int CreateEmpty(const std::string& path, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* out, size_t size) = 0;  // at the position
  virtual ssize_t ReadAt(int fd, void* out, size_t size, off_t offset) = 0;
  virtual ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) = 0;
  virtual ssize_t Write(int fd, const void* data, size_t size) = 0;  // at the position (the end
                                                                     // with O_APPEND)
  virtual int Stat(int fd, struct stat* info) = 0;
  virtual int Stat(const std::string& path, struct stat* info) = 0;
  virtual int LinkStat(const std::string& path, struct stat* info) = 0;  // not following a link
  // Whether the process's effective user may use the path so (R_OK, W_OK, X_OK or F_OK, as
  // faccessat with AT_EACCESS): a permission asked of the system, nothing opened or written.
  virtual int Access(const std::string& path, int mode) = 0;
  virtual int Truncate(int fd, off_t size) = 0;
  // File data (or, for a directory opened with O_DIRECTORY, its entries) made durable.
  virtual int Sync(int fd) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The names in a directory, "." and ".." among them.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // A write lock on bytes of an open file, not waiting: -1 with EAGAIN where another opening
  // holds one there. It goes with the descriptor's close (or the process's end).
  virtual int LockRange(int fd, off_t offset, off_t length) = 0;
  // Whether another opening holds a write lock on some of the bytes, as F_OFD_GETLK tells: 0
  // with *held set, or -1 with errno (where the file system takes no such locks).
  virtual int TestLockRange(int fd, off_t offset, off_t length, bool* held) = 0;
};

// The system's own calls.
struct SystemFiles : FileSystem {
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
  int LockRange(int fd, off_t offset, off_t length) override;
  int TestLockRange(int fd, off_t offset, off_t length, bool* held) override;
};

}  // namespace quill
