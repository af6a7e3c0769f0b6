#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quill {

int SystemFiles::Open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}
int SystemFiles::Close(int fd) { return ::close(fd); }
int SystemFiles::CreateEmpty(const std::string& path, mode_t mode) {
  // A regular file's mknod is the kernel's exclusive create, the one O_CREAT | O_EXCL makes, in
  // one call. A file system that makes no nodes (some FUSE ones answer a create but no mknod)
  // refuses it as unsupported; there the exclusive open makes the file.
  if (::mknod(path.c_str(), S_IFREG | mode, 0) == 0) return 0;
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  ::close(fd);
  return 0;
}
ssize_t SystemFiles::Read(int fd, void* out, size_t size) { return ::read(fd, out, size); }
ssize_t SystemFiles::ReadAt(int fd, void* out, size_t size, off_t offset) {
  return ::pread(fd, out, size, offset);
}
ssize_t SystemFiles::WriteAt(int fd, const void* data, size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
ssize_t SystemFiles::Write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
int SystemFiles::Stat(int fd, struct stat* info) { return ::fstat(fd, info); }
int SystemFiles::Stat(const std::string& path, struct stat* info) {
  return ::stat(path.c_str(), info);
}
int SystemFiles::LinkStat(const std::string& path, struct stat* info) {
  return ::lstat(path.c_str(), info);
}
int SystemFiles::Access(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}
int SystemFiles::Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int SystemFiles::Sync(int fd) { return ::fsync(fd); }
int SystemFiles::Unlink(const std::string& path) { return ::unlink(path.c_str()); }
int SystemFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return -1;
  while (const dirent* entry = ::readdir(dir)) names->emplace_back(entry->d_name);
  ::closedir(dir);
  return 0;
}
int SystemFiles::LockRange(int fd, off_t offset, off_t length) {
  // A lock of the open file description: two openings in one process exclude each other too.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &range);
}
int SystemFiles::TestLockRange(int fd, off_t offset, off_t length, bool* held) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return -1;
  *held = range.l_type != F_UNLCK;
  return 0;
}

}  // namespace quill
