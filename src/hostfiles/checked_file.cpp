#include "hostfiles/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/bounded_file.h"
#include "base/dos_error.h"
#include "base/program_end.h"

// Each public operation is kept out of line so that its return address names the caller's line.
#define QUILL_CHECKED [[gnu::noinline]]
#define QUILL_FAIL(dos_error) ::quill::RaiseRunTimeError((dos_error), __builtin_return_address(0))
#define QUILL_FAIL_ERRNO() QUILL_FAIL(::quill::DosErrorFromErrno(errno))
// Every operation on an open file first reports an error held from an untested operation.
#define QUILL_CHECK_OPEN()                                                                         \
  do {                                                                                             \
    if (g_held_error != 0) QUILL_FAIL(::quill::DosErrorFromErrno(std::exchange(g_held_error, 0))); \
    if (fd_ < 0) QUILL_FAIL(kFileNotOpen);                                                         \
  } while (false)

namespace quill {
namespace {

int g_held_error = 0;

void RaiseHeldError(const void* caller) {
  if (g_held_error != 0)
    RaiseRunTimeError(DosErrorFromErrno(std::exchange(g_held_error, 0)), caller);
}

int OpenChecked(const std::string& path, int flags, const void* caller) {
  RaiseHeldError(caller);
  // Non-blocking, so that a FIFO in a data file's place fails its first read or write (or the
  // open itself) instead of waiting for ever; a regular file ignores the flag.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) RaiseRunTimeError(DosErrorFromErrno(errno), caller);
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    RaiseRunTimeError(kFileAccessDenied, caller);
  }
  return fd;
}

// Reads up to out.size() bytes at offset, fewer only at the end of the file. Returns 0 or the
// errno of a failed read; *done says how much was read.
int ReadFully(int fd, uint64_t offset, std::span<uint8_t> out, size_t* done) {
  *done = 0;
  while (*done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + *done, out.size() - *done, offset + *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

void HoldIoError(int error) {
  if (g_held_error == 0) g_held_error = error;
}

QUILL_CHECKED CheckedFile CheckedFile::OpenReadWrite(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_RDWR, __builtin_return_address(0)));
}

QUILL_CHECKED CheckedFile CheckedFile::OpenRead(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_RDONLY, __builtin_return_address(0)));
}

QUILL_CHECKED CheckedFile CheckedFile::OpenAppend(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_WRONLY | O_APPEND, __builtin_return_address(0)));
}

QUILL_CHECKED CheckedFile CheckedFile::Create(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_WRONLY | O_CREAT | O_TRUNC, __builtin_return_address(0)));
}

CheckedFile::CheckedFile(CheckedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

QUILL_CHECKED void CheckedFile::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  QUILL_CHECK_OPEN();
  size_t done;
  if (const int error = ReadFully(fd_, offset, out, &done)) QUILL_FAIL(DosErrorFromErrno(error));
  if (done < out.size()) QUILL_FAIL(kReadPastEnd);
}

QUILL_CHECKED size_t CheckedFile::ReadUpTo(uint64_t offset, std::span<uint8_t> out) {
  QUILL_CHECK_OPEN();
  size_t done;
  if (const int error = ReadFully(fd_, offset, out, &done)) QUILL_FAIL(DosErrorFromErrno(error));
  return done;
}

QUILL_CHECKED void CheckedFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
  QUILL_CHECK_OPEN();
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) QUILL_FAIL(n < 0 ? DosErrorFromErrno(errno) : kDiskWriteError);
    done += static_cast<size_t>(n);
  }
}

QUILL_CHECKED void CheckedFile::Write(std::string_view data) {
  QUILL_CHECK_OPEN();
  ssize_t n;
  do {
    n = ::write(fd_, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) QUILL_FAIL_ERRNO();
  // A regular file takes a whole write or fails; a short one means the disk is full.
  if (static_cast<size_t>(n) != data.size()) QUILL_FAIL(kDiskWriteError);
}

QUILL_CHECKED uint64_t CheckedFile::Size() {
  QUILL_CHECK_OPEN();
  struct stat info;
  if (::fstat(fd_, &info) != 0) QUILL_FAIL_ERRNO();
  return static_cast<uint64_t>(info.st_size);
}

QUILL_CHECKED void CheckedFile::Truncate(uint64_t size) {
  QUILL_CHECK_OPEN();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) QUILL_FAIL_ERRNO();
}

QUILL_CHECKED void CheckedFile::Sync() {
  QUILL_CHECK_OPEN();
  if (::fsync(fd_) != 0) QUILL_FAIL_ERRNO();
}

QUILL_CHECKED void CheckedFile::Close() {
  QUILL_CHECK_OPEN();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) QUILL_FAIL_ERRNO();
}

QUILL_CHECKED std::string ReadTextFile(const std::string& path, size_t bound) {
  RaiseHeldError(__builtin_return_address(0));
  std::string content;
  if (const int error = ReadBoundedFile(path, bound, &content)) {
    QUILL_FAIL(DosErrorFromErrno(error));
  }
  return content;
}

}  // namespace quill
