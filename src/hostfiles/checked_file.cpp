#include "hostfiles/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/dos_error.h"
#include "base/program_end.h"

// Each public operation is kept out of line so that its return address names the caller's line.
#define QUILL_CHECKED [[gnu::noinline]]
// The cause names the operation and the file for the sysop.
#define QUILL_FAIL(dos_error, cause) \
  ::quill::RaiseRunTimeError((dos_error), __builtin_return_address(0), (cause))
#define QUILL_FAIL_ERRNO(what) \
  QUILL_FAIL(::quill::DosErrorFromErrno(errno), Cause(what, path_, std::strerror(errno)))
// Every operation on an open file first reports an error held from an untested operation.
#define QUILL_CHECK_OPEN()                                                                \
  do {                                                                                    \
    if (g_held_error != 0) {                                                              \
      ::quill::RaiseRunTimeError(::quill::DosErrorFromErrno(g_held_error),                \
                                 __builtin_return_address(0), TakeHeldCause());           \
    }                                                                                     \
    if (fd_ < 0) QUILL_FAIL(kFileNotOpen, Cause("using", path_, "the file is not open")); \
  } while (false)

namespace quill {
namespace {

int g_held_error = 0;
std::string g_held_path;

// "reading /keld/player.dat: No such file or directory"
std::string Cause(std::string_view what, std::string_view path, std::string_view reason = {}) {
  std::string cause = std::string(what) + " " + std::string(path);
  if (!reason.empty()) cause += ": " + std::string(reason);
  return cause;
}

std::string TakeHeldCause() {
  const std::string cause = Cause("making or removing the lock file", g_held_path,
                                  std::strerror(std::exchange(g_held_error, 0)));
  g_held_path.clear();
  return cause;
}

int OpenChecked(const std::string& path, int flags, const void* caller) {
  if (g_held_error != 0) {
    const int held = g_held_error;
    RaiseRunTimeError(DosErrorFromErrno(held), caller, TakeHeldCause());
  }
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    RaiseRunTimeError(DosErrorFromErrno(errno), caller,
                      Cause("opening", path, std::strerror(errno)));
  }
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    RaiseRunTimeError(kFileAccessDenied, caller, Cause("opening", path, std::strerror(EISDIR)));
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

void HoldIoError(int error, std::string_view path) {
  if (g_held_error != 0) return;
  g_held_error = error;
  g_held_path = std::string(path);
}

QUILL_CHECKED CheckedFile CheckedFile::OpenReadWrite(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_RDWR, __builtin_return_address(0)), path);
}

QUILL_CHECKED CheckedFile CheckedFile::OpenRead(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_RDONLY, __builtin_return_address(0)), path);
}

QUILL_CHECKED CheckedFile CheckedFile::OpenAppend(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_WRONLY | O_APPEND, __builtin_return_address(0)), path);
}

QUILL_CHECKED CheckedFile CheckedFile::Create(const std::string& path) {
  return CheckedFile(OpenChecked(path, O_WRONLY | O_CREAT | O_TRUNC, __builtin_return_address(0)),
                     path);
}

CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

QUILL_CHECKED void CheckedFile::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  QUILL_CHECK_OPEN();
  size_t done;
  if (const int error = ReadFully(fd_, offset, out, &done)) {
    QUILL_FAIL(DosErrorFromErrno(error), Cause("reading", path_, std::strerror(error)));
  }
  if (done < out.size()) {
    QUILL_FAIL(kReadPastEnd, Cause("reading", path_,
                                   "it ends at byte " + std::to_string(offset + done) +
                                       ", before the " + std::to_string(out.size()) +
                                       " bytes from byte " + std::to_string(offset)));
  }
}

QUILL_CHECKED size_t CheckedFile::ReadUpTo(uint64_t offset, std::span<uint8_t> out) {
  QUILL_CHECK_OPEN();
  size_t done;
  if (const int error = ReadFully(fd_, offset, out, &done)) {
    QUILL_FAIL(DosErrorFromErrno(error), Cause("reading", path_, std::strerror(error)));
  }
  return done;
}

QUILL_CHECKED void CheckedFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
  QUILL_CHECK_OPEN();
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) QUILL_FAIL_ERRNO("writing");
    if (n == 0) QUILL_FAIL(kDiskWriteError, Cause("writing", path_, "nothing was written"));
    done += static_cast<size_t>(n);
  }
}

QUILL_CHECKED void CheckedFile::Write(std::string_view data) {
  QUILL_CHECK_OPEN();
  ssize_t n;
  do {
    n = ::write(fd_, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) QUILL_FAIL_ERRNO("writing");
  // A regular file takes a whole write or fails; a short one means the disk is full.
  if (static_cast<size_t>(n) != data.size()) {
    QUILL_FAIL(kDiskWriteError, Cause("writing", path_, "the disk took only part of it"));
  }
}

QUILL_CHECKED std::string CheckedFile::ReadAll() {
  QUILL_CHECK_OPEN();
  std::string content;
  uint8_t chunk[8192];
  for (size_t done = sizeof chunk; done == sizeof chunk;) {
    if (const int error = ReadFully(fd_, content.size(), chunk, &done)) {
      QUILL_FAIL(DosErrorFromErrno(error), Cause("reading", path_, std::strerror(error)));
    }
    content.append(reinterpret_cast<const char*>(chunk), done);
  }
  return content;
}

QUILL_CHECKED uint64_t CheckedFile::Size() {
  QUILL_CHECK_OPEN();
  struct stat info;
  if (::fstat(fd_, &info) != 0) QUILL_FAIL_ERRNO("measuring");
  return static_cast<uint64_t>(info.st_size);
}

QUILL_CHECKED void CheckedFile::Truncate(uint64_t size) {
  QUILL_CHECK_OPEN();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) QUILL_FAIL_ERRNO("cutting");
}

QUILL_CHECKED void CheckedFile::Sync() {
  QUILL_CHECK_OPEN();
  if (::fsync(fd_) != 0) QUILL_FAIL_ERRNO("saving");
}

QUILL_CHECKED void CheckedFile::Close() {
  QUILL_CHECK_OPEN();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) QUILL_FAIL_ERRNO("closing");
}

QUILL_CHECKED std::string ReadTextFile(const std::string& path) {
  // A file that cannot be opened names the line that wanted it read.
  CheckedFile file(OpenChecked(path, O_RDONLY, __builtin_return_address(0)), path);
  std::string content = file.ReadAll();
  file.Close();
  return content;
}

}  // namespace quill
