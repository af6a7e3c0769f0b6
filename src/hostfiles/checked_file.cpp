#include "hostfiles/checked_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "base/bounded_file.h"
#include "base/dos_error.h"
#include "base/file_case.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "hostfiles/lock_files.h"

// Each public operation is kept out of line so that its return address names the caller's line.
#define QUILL_CHECKED [[gnu::noinline]]
// The cause names the operation and the file for the sysop.
#define QUILL_FAIL(dos_error, cause) \
  ::quill::RaiseRunTimeError(files_.Environment, (dos_error), __builtin_return_address(0), (cause))
#define QUILL_FAIL_ERRNO(what) \
  QUILL_FAIL(::quill::DosErrorFromErrno(errno), Cause(what, path_, std::strerror(errno)))
// Every operation on an open file first reports an error held from an untested operation.
#define QUILL_CHECK_OPEN()                                                                \
  do {                                                                                    \
    RaiseHeldError(files_, __builtin_return_address(0));                                  \
    if (fd_ < 0) QUILL_FAIL(kFileNotOpen, Cause("using", path_, "the file is not open")); \
  } while (false)

namespace quill {
namespace {

// "reading /keld/player.dat: No such file or directory"
std::string Cause(std::string_view what, std::string_view path, std::string_view reason = {}) {
  std::string cause = std::string(what) + " " + std::string(path);
  if (!reason.empty()) cause += ": " + std::string(reason);
  return cause;
}

// A failed write's cause: WriteFully gives the DOS error number, so its reason is told by it.
std::string WriteCause(std::string_view path, int dos_error) {
  switch (dos_error) {
    case kDiskWriteError:
      return Cause("writing", path, "no room: the disk, a quota or the file size limit is full");
    case kDiskWriteProtected:
      return Cause("writing", path, "the file system is read-only");
    case kHardwareFailure:
      return Cause("writing", path, "the disk reported an I/O error");
    default:
      return Cause("writing", path, "DOS error " + std::to_string(dos_error));
  }
}

void RaiseHeldError(CheckedFiles& files, const void* caller) {
  if (files.HeldError == 0) return;
  const int error = std::exchange(files.HeldError, 0);
  RaiseRunTimeError(
      files.Environment, DosErrorFromErrno(error), caller,
      Cause("making or removing the lock file", std::exchange(files.HeldErrorPath, {}),
            error == kNotRegularFile ? "not a regular file: a FIFO, a socket or a device"
                                     : std::strerror(error)));
}

// if_there: -1 where the open fails and no file is there (FileExists false), instead of the
// run-time error.
int OpenChecked(CheckedFiles& files, const std::string& path, int flags, const void* caller,
                bool if_there = false) {
  RaiseHeldError(files, caller);
  Env& env = files.Environment;
  // Non-blocking, so that a FIFO in a data file's place fails its first read or write (or the
  // open itself) instead of waiting for ever; a regular file ignores the flag.
  const int fd = env.Files.Open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    if (if_there && !FileExists(env, path)) return -1;
    RaiseRunTimeError(env, DosErrorFromErrno(error), caller,
                      Cause("opening", path, std::strerror(error)));
  }
  // Opened for writing, a directory already failed (EISDIR); for reading it opens.
  struct stat info;
  if ((flags & O_ACCMODE) == O_RDONLY && env.Files.Stat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    env.Files.Close(fd);
    RaiseRunTimeError(env, kFileAccessDenied, caller,
                      Cause("opening", path, std::strerror(EISDIR)));
  }
  return fd;
}

// Why a file of these attributes is no file of its own (a regular file with one name); nullptr
// where it is one.
const char* NotOwnReason(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_nlink != 1) return "it has another name as well (a hard link)";
  return nullptr;
}

// A failed read's reason: a FIFO's or a terminal's read at an offset fails, as no regular file.
std::string ReadFailure(int error) {
  return error == ESPIPE ? "not a regular file: a FIFO, a socket or a terminal"
                         : std::strerror(error);
}

// Reads up to out.size() bytes at offset, fewer only at the end of the file. Returns 0 or the
// errno of a failed read; *done says how much was read.
int ReadFully(FileSystem& files, int fd, uint64_t offset, std::span<uint8_t> out, size_t* done) {
  *done = 0;
  while (*done < out.size()) {
    const ssize_t n = files.ReadAt(fd, out.data() + *done, out.size() - *done,
                                   static_cast<off_t>(offset + *done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes all of data at offset. Returns 0 or the DOS error number of the failure.
int WriteFully(FileSystem& files, int fd, uint64_t offset, std::span<const uint8_t> data) {
  // A write across the file size limit would be cut short there, tearing the record: none of it
  // is written, and it fails as the write past the limit would.
  rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      offset + data.size() > limit.rlim_cur) {
    return DosErrorFromErrno(EFBIG);
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = files.WriteAt(fd, data.data() + done, data.size() - done,
                                    static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? DosErrorFromErrno(errno) : kDiskWriteError;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

void HoldIoError(CheckedFiles& files, int error, std::string_view path) {
  if (files.HeldError != 0) return;
  files.HeldError = error;
  files.HeldErrorPath = std::string(path);
}

QUILL_CHECKED void ReportHeldError(CheckedFiles& files) {
  RaiseHeldError(files, __builtin_return_address(0));
}

QUILL_CHECKED CheckedFile CheckedFile::OpenReadWrite(CheckedFiles& files, const std::string& path) {
  return CheckedFile(files, OpenChecked(files, path, O_RDWR, __builtin_return_address(0)), path);
}

QUILL_CHECKED std::optional<CheckedFile> CheckedFile::OpenReadWriteAnyCase(CheckedFiles& files,
                                                                           std::string* path) {
  const void* caller = __builtin_return_address(0);
  int fd = -1;
  if (!TryAnyCase(files.Environment.Files, path, [&](const std::string& name) {
        fd = OpenChecked(files, name, O_RDWR, caller, true);
        return fd >= 0;
      })) {
    return std::nullopt;
  }
  return CheckedFile(files, fd, *path);
}

QUILL_CHECKED CheckedFile CheckedFile::OpenRead(CheckedFiles& files, const std::string& path) {
  return CheckedFile(files, OpenChecked(files, path, O_RDONLY, __builtin_return_address(0)), path);
}

QUILL_CHECKED CheckedFile CheckedFile::OpenAppend(CheckedFiles& files, const std::string& path) {
  return CheckedFile(
      files, OpenChecked(files, path, O_WRONLY | O_APPEND, __builtin_return_address(0)), path);
}

QUILL_CHECKED CheckedFile CheckedFile::CreateNoFollow(CheckedFiles& files,
                                                      const std::string& path) {
  return CheckedFile(files,
                     OpenChecked(files, path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                                 __builtin_return_address(0)),
                     path);
}

QUILL_CHECKED CheckedFile CheckedFile::CreateExclusive(CheckedFiles& files,
                                                       const std::string& path) {
  return CheckedFile(files,
                     OpenChecked(files, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                 __builtin_return_address(0)),
                     path);
}

QUILL_CHECKED std::optional<CheckedFile> CheckedFile::OpenNoFollowIfThere(CheckedFiles& files,
                                                                          const std::string& path) {
  const int fd = OpenChecked(files, path, O_RDWR | O_NOFOLLOW, __builtin_return_address(0), true);
  if (fd < 0) return std::nullopt;
  return CheckedFile(files, fd, path);
}

QUILL_CHECKED CheckedFile CheckedFile::OpenOrCreateOwn(CheckedFiles& files, const std::string& path,
                                                       bool* created) {
  const void* caller = __builtin_return_address(0);
  RaiseHeldError(files, caller);
  Env& env = files.Environment;
  // The file that is nearly always there first; where none is, one made exclusively, so that
  // the caller learns that it is new (O_EXCL makes no file at the end of a link). Any other
  // failure, and a file made by another run in between, go to the open that reports or opens it.
  *created = false;
  int fd = env.Files.Open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0 && errno == ENOENT) {
    fd = env.Files.Open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      RaiseRunTimeError(env, DosErrorFromErrno(errno), caller,
                        Cause("creating", path, std::strerror(errno)));
    }
    *created = fd >= 0;
  }
  if (fd < 0) fd = OpenChecked(files, path, O_RDWR | O_NOFOLLOW, caller);
  CheckedFile file(files, fd, path);
  file.RequireOwn(caller);
  return file;
}

CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : files_(other.files_), fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) files_.Environment.Files.Close(fd_);
}

QUILL_CHECKED void CheckedFile::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  QUILL_CHECK_OPEN();
  size_t done;
  if (const int error = ReadFully(files_.Environment.Files, fd_, offset, out, &done)) {
    QUILL_FAIL(DosErrorFromErrno(error), Cause("reading", path_, ReadFailure(error)));
  }
  if (done < out.size()) {
    // A read that starts past the end reads nothing: the end is the file's size.
    struct stat info;
    if (files_.Environment.Files.Stat(fd_, &info) != 0) QUILL_FAIL_ERRNO("measuring");
    QUILL_FAIL(kReadPastEnd, Cause("reading", path_,
                                   "it ends at byte " + std::to_string(info.st_size) +
                                       ", before the " + std::to_string(out.size()) +
                                       " bytes from byte " + std::to_string(offset)));
  }
}

QUILL_CHECKED size_t CheckedFile::ReadUpTo(uint64_t offset, std::span<uint8_t> out) {
  QUILL_CHECK_OPEN();
  size_t done;
  if (const int error = ReadFully(files_.Environment.Files, fd_, offset, out, &done)) {
    QUILL_FAIL(DosErrorFromErrno(error), Cause("reading", path_, ReadFailure(error)));
  }
  return done;
}

QUILL_CHECKED void CheckedFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
  QUILL_CHECK_OPEN();
  if (const int error = WriteFully(files_.Environment.Files, fd_, offset, data))
    QUILL_FAIL(error, WriteCause(path_, error));
}

QUILL_CHECKED void CheckedFile::Write(std::string_view data) {
  QUILL_CHECK_OPEN();
  ssize_t n;
  do {
    n = files_.Environment.Files.Write(fd_, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) QUILL_FAIL_ERRNO("writing");
  // A regular file takes a whole write or fails; a short one means the disk is full.
  if (static_cast<size_t>(n) != data.size()) {
    QUILL_FAIL(kDiskWriteError, Cause("writing", path_, "the disk took only part of it"));
  }
}

QUILL_CHECKED void CheckedFile::OverwriteAt(uint64_t offset, std::span<const uint8_t> data) {
  QUILL_CHECK_OPEN();
  struct stat info;
  if (files_.Environment.Files.Stat(fd_, &info) != 0) QUILL_FAIL_ERRNO("measuring");
  if (static_cast<uint64_t>(info.st_size) < offset + data.size()) {
    QUILL_FAIL(kReadPastEnd, Cause("writing", path_,
                                   "it ends at byte " + std::to_string(info.st_size) +
                                       ", before the record's end at byte " +
                                       std::to_string(offset + data.size())));
  }
  if (const int error = WriteFully(files_.Environment.Files, fd_, offset, data))
    QUILL_FAIL(error, WriteCause(path_, error));
}

QUILL_CHECKED uint64_t CheckedFile::Size() {
  QUILL_CHECK_OPEN();
  struct stat info;
  if (files_.Environment.Files.Stat(fd_, &info) != 0) QUILL_FAIL_ERRNO("measuring");
  return static_cast<uint64_t>(info.st_size);
}

QUILL_CHECKED int CheckedFile::TryLockBytes(uint64_t offset, uint64_t length) {
  QUILL_CHECK_OPEN();
  if (files_.Environment.Files.LockRange(fd_, static_cast<off_t>(offset),
                                         static_cast<off_t>(length)) == 0) {
    return 0;
  }
  return errno;
}

const CheckedFile::Identity& CheckedFile::FileIdentity(const void* caller) const {
  if (!identity_) {
    struct stat info;
    if (files_.Environment.Files.Stat(fd_, &info) != 0) {
      RaiseRunTimeError(files_.Environment, DosErrorFromErrno(errno), caller,
                        Cause("measuring", path_, std::strerror(errno)));
    }
    identity_ = Identity{info.st_dev, info.st_ino};
  }
  return *identity_;
}

QUILL_CHECKED void CheckedFile::RequireOwnFile() {
  QUILL_CHECK_OPEN();
  RequireOwn(__builtin_return_address(0));
}

void CheckedFile::RequireOwn(const void* caller) {
  Env& env = files_.Environment;
  struct stat info;
  const char* other = env.Files.Stat(fd_, &info) != 0 ? std::strerror(errno) : NotOwnReason(info);
  if (other != nullptr) {
    RaiseRunTimeError(env, kFileAccessDenied, caller, Cause("opening", path_, other));
  }
  identity_ = Identity{info.st_dev, info.st_ino};  // kept for SameFileAs
}

QUILL_CHECKED bool CheckedFile::SameFileAs(const CheckedFile& other) {
  QUILL_CHECK_OPEN();
  const void* caller = __builtin_return_address(0);
  return FileIdentity(caller) == other.FileIdentity(caller);
}

QUILL_CHECKED bool CheckedFile::SameFileAs(const std::string& path) {
  QUILL_CHECK_OPEN();
  const Identity& mine = FileIdentity(__builtin_return_address(0));
  struct stat theirs;
  return files_.Environment.Files.Stat(path, &theirs) == 0 &&
         Identity{theirs.st_dev, theirs.st_ino} == mine;
}

QUILL_CHECKED void CheckedFile::Truncate(uint64_t size) {
  QUILL_CHECK_OPEN();
  if (files_.Environment.Files.Truncate(fd_, static_cast<off_t>(size)) != 0)
    QUILL_FAIL_ERRNO("cutting");
}

QUILL_CHECKED void CheckedFile::Sync() {
  QUILL_CHECK_OPEN();
  if (files_.Environment.Files.Sync(fd_) != 0) QUILL_FAIL_ERRNO("saving");
}

QUILL_CHECKED void CheckedFile::Close() {
  QUILL_CHECK_OPEN();
  const int fd = fd_;
  fd_ = -1;
  if (files_.Environment.Files.Close(fd) != 0 && errno != EINTR) QUILL_FAIL_ERRNO("closing");
}

QUILL_CHECKED void SyncDirectory(CheckedFiles& files, const std::string& path) {
  const void* caller = __builtin_return_address(0);
  Env& env = files.Environment;
  const int fd = env.Files.Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    RaiseRunTimeError(env, DosErrorFromErrno(errno), caller,
                      Cause("opening the directory", path, std::strerror(errno)));
  }
  const bool synced = env.Files.Sync(fd) == 0;
  const int error = errno;
  env.Files.Close(fd);
  if (!synced) {
    RaiseRunTimeError(env, DosErrorFromErrno(error), caller,
                      Cause("saving the directory", path, std::strerror(error)));
  }
}

namespace {

// A text file's read (a failure's cause names the path, bound words the failure), the run-time
// error of its failure raised for the caller.
std::string TextFileRead(CheckedFiles& files, const std::string& path, size_t bound, int error,
                         std::string content, const void* caller) {
  if (error != 0) {
    RaiseRunTimeError(files.Environment, DosErrorFromErrno(error), caller,
                      Cause("reading", path, FileReadFailureText(error, bound)));
  }
  return content;
}

}  // namespace

QUILL_CHECKED std::string ReadTextFile(CheckedFiles& files, const std::string& path, size_t bound) {
  const void* caller = __builtin_return_address(0);
  RaiseHeldError(files, caller);
  std::string content;
  const int error = ReadBoundedFile(files.Environment.Files, path, bound, &content);
  return TextFileRead(files, path, bound, error, std::move(content), caller);
}

QUILL_CHECKED std::string ReadTextFileAnyCase(CheckedFiles& files, std::string* path,
                                              size_t bound) {
  const void* caller = __builtin_return_address(0);
  RaiseHeldError(files, caller);
  std::string content;
  const int error = ReadBoundedFileAnyCase(files.Environment.Files, path, bound, &content);
  return TextFileRead(files, *path, bound, error, std::move(content), caller);
}

}  // namespace quill
