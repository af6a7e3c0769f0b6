// Files opened, used and closed within one operation. Every operation tests its result; a failure
// ends the program through the run-time error path with the DOS error number, recording the
// address of the call that failed. The descriptor closes itself whatever ends the scope.
// The operations run on a CheckedFiles: the run's seams, and an error held for the next of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/env.h"

namespace quill {

// What the checked operations of a run (or of a tool) share: the seams they run on, and an errno
// of an operation that is not tested on the spot (a lock file's creation or removal) with the file
// it was about, which the next checked operation reports as its own failure.
struct CheckedFiles {
  explicit CheckedFiles(Env& env) : Environment(env) {}
  CheckedFiles(const CheckedFiles&) = delete;
  CheckedFiles& operator=(const CheckedFiles&) = delete;

  Env& Environment;
  int HeldError = 0;
  std::string HeldErrorPath;
};

class CheckedFile {
 public:
  // An existing file, for reading and writing; never created or truncated.
  static CheckedFile OpenReadWrite(CheckedFiles& files, const std::string& path);
  // As OpenReadWrite, for a name that may come in another case (base/file_case.h): *path is
  // tried as it is first, and becomes the name found. Nothing where no file is there (FileExists,
  // hostfiles/lock_files.h, is false: nothing by that name, or a directory), as the open itself
  // finds out.
  static std::optional<CheckedFile> OpenReadWriteAnyCase(CheckedFiles& files, std::string* path);
  // An existing file, for reading.
  static CheckedFile OpenRead(CheckedFiles& files, const std::string& path);
  // An existing file, every write going to its end; never created or truncated.
  static CheckedFile OpenAppend(CheckedFiles& files, const std::string& path);
  // A file of the module's own, created anew or emptied if it is there: a symbolic link in its
  // place, to a file or to nowhere, is never followed ("path not found", 3) and nothing is
  // written.
  static CheckedFile CreateNoFollow(CheckedFiles& files, const std::string& path);
  // A file that is not there yet: whatever is there by that name, a symbolic link that leads
  // nowhere included, is "file access denied" (5) and nothing is written.
  static CheckedFile CreateExclusive(CheckedFiles& files, const std::string& path);
  // An existing file for reading and writing, never through a symbolic link ("path not found",
  // 3); nothing where no file is there, as for OpenReadWriteAnyCase. Whether it is a file of its
  // own is RequireOwnFile's to tell.
  static std::optional<CheckedFile> OpenNoFollowIfThere(CheckedFiles& files,
                                                        const std::string& path);
  // An existing file, or one created empty where none is there (never truncated; *created says
  // which), for reading and writing, never through a symbolic link (3), and a file of its own
  // (RequireOwnFile) before anything is read or written.
  static CheckedFile OpenOrCreateOwn(CheckedFiles& files, const std::string& path, bool* created);

  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&&) = delete;
  ~CheckedFile();

  // Reads exactly out.size() bytes at offset; fewer is "read past end of file" (100).
  void ReadAt(uint64_t offset, std::span<uint8_t> out);
  // Reads what there is of out.size() bytes at offset; returns the count.
  size_t ReadUpTo(uint64_t offset, std::span<uint8_t> out);
  // Writes all of data at offset.
  void WriteAt(uint64_t offset, std::span<const uint8_t> data);
  // Writes all of data over bytes the file already holds; where it ends before offset +
  // data.size(), "read past end of file" (100) and nothing is written.
  void OverwriteAt(uint64_t offset, std::span<const uint8_t> data);
  // Writes all of data at the current position (the end, for OpenAppend) in one write call.
  void Write(std::string_view data);
  uint64_t Size();
  // Takes a write lock on bytes of the file without waiting: an open-file-description lock,
  // which only another opening's lock conflicts with, held until this opening is closed (the
  // kernel drops it at any end of the process). Returns 0, or the errno of the refusal: EAGAIN
  // or EACCES where another opening holds some of the bytes, another where the file system
  // takes no such locks.
  int TryLockBytes(uint64_t offset, uint64_t length);
  // A file of its own: a regular file with no other name. One that is no regular file or has
  // another name too (a hard link) is "file access denied" (5).
  void RequireOwnFile();
  // Whether the other is the same file, under whatever name.
  bool SameFileAs(const CheckedFile& other);
  // Whether the path (links followed) names this file, in one look at the path; false where
  // there is nothing there.
  bool SameFileAs(const std::string& path);
  // Cuts the file (or extends it with zeros) to size bytes.
  void Truncate(uint64_t size);
  // Makes what was written reach the disk.
  void Sync();
  // Closes, testing the result.
  void Close();

 private:
  struct Identity {
    dev_t Device;
    ino_t Inode;
    bool operator==(const Identity&) const = default;
  };

  CheckedFile(CheckedFiles& files, int fd, std::string path)
      : files_(files), fd_(fd), path_(std::move(path)) {}
  // RequireOwnFile, its failure the caller's run-time error.
  void RequireOwn(const void* caller);
  // Which file this is, asked of the system once: an open file stays the same file, and no other
  // takes its inode while it is open. A failure is the caller's run-time error.
  const Identity& FileIdentity(const void* caller) const;

  CheckedFiles& files_;  // its file operations, the run-time error's note and the held error
  int fd_;
  std::string path_;  // named in the cause of a failure
  mutable std::optional<Identity> identity_;
};

// Makes a directory's entries (a file just created in it) reach the disk.
void SyncDirectory(CheckedFiles& files, const std::string& path);

// Keeps an errno of an operation that is not tested on the spot (a lock file's creation or
// removal) and the file it was about; the next checked operation on the files reports it as its
// own failure. A second one, before that, is dropped.
void HoldIoError(CheckedFiles& files, int error, std::string_view path = {});
// Reports a held error now, where no checked operation follows.
void ReportHeldError(CheckedFiles& files);

// The whole content of a text file of at most bound bytes, read in one operation. A file that is
// not a regular one is "file access denied" (5), one larger than bound "disk read error" (100).
std::string ReadTextFile(CheckedFiles& files, const std::string& path, size_t bound);
// As ReadTextFile, for a name that may come in another case: *path is tried as it is first, and
// becomes the name read (ReadBoundedFileAnyCase, base/file_case.h).
std::string ReadTextFileAnyCase(CheckedFiles& files, std::string* path, size_t bound);

}  // namespace quill
