#include "hostfiles/lock_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/bounded_file.h"
#include "base/env.h"
#include "base/file_case.h"
#include "base/note_sink.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "hostfiles/checked_file.h"

namespace quill {
namespace {

// Creates the lock file where nothing is by its name, a link included; 0 or the errno.
int CreateLockFile(Env& env, const std::string& lock) {
  return env.Files.CreateEmpty(lock, 0666) == 0 ? 0 : errno;
}

// Takes the lock unless a lock file is there; false when there is one. A lock path that is no
// regular file, or a lock file that cannot be created, is held as an error (the next checked
// operation reports it) and ends the wait as if the lock were taken.
bool TryCreateLock(CheckedFiles& files, const std::string& lock) {
  Env& env = files.Environment;
  const int error = CreateLockFile(env, lock);
  if (error == 0) return true;
  if (error != EEXIST) {
    HoldIoError(files, error, lock);
    return true;
  }
  struct stat info;
  if (env.Files.LinkStat(lock, &info) != 0) return false;  // gone meanwhile: the next poll takes it
  if (S_ISREG(info.st_mode)) return false;
  // A directory or a symbolic link (even one that leads nowhere) would never go away, nor would
  // a FIFO, a socket or a device, which is no lock file either.
  HoldIoError(files,
              S_ISDIR(info.st_mode)   ? EISDIR
              : S_ISLNK(info.st_mode) ? ELOOP
                                      : kNotRegularFile,
              lock);
  return true;
}

// Removes another holder's lock file; false (the error held) where it cannot be removed.
bool BreakLock(CheckedFiles& files, const std::string& lock) {
  if (files.Environment.Files.Unlink(lock) == 0 || errno == ENOENT) return true;
  HoldIoError(files, errno, lock);
  return false;
}

// Why the system finds no file there.
std::string MissingReason(Env& env, const std::string& path) {
  struct stat info;
  return std::strerror(env.Files.Stat(path, &info) == 0 ? EISDIR : errno);
}

void NoteMissingFile(CheckedFiles& files, const std::string& path,
                     const ConsoleLine& say_on_console) {
  Env& env = files.Environment;
  say_on_console(path + " does not exist!");
  NoteForSysop(env, "A file the run needs is missing: " + path + ": " + MissingReason(env, path));
  // The module's own log: a link planted in its place is a run-time error, never a file emptied
  // elsewhere.
  CheckedFile log = CheckedFile::CreateNoFollow(files, ResolveFileCase(env.Files, "error.log"));
  log.Write(path + " Did Not Exist!\r\n");
  log.Close();
}

}  // namespace

bool FileExists(Env& env, const std::string& path) {
  struct stat info;
  return env.Files.Stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string LockFilePath(const std::string& path) {
  if (path.empty()) return path;
  std::string lock = path;
  lock.back() = 'X';
  return lock;
}

void RequireFile(CheckedFiles& files, const std::string& path, const ConsoleLine& say_on_console) {
  RequireFileFound(files, path, FileExists(files.Environment, path), say_on_console);
}

std::string RequireFileAnyCase(CheckedFiles& files, std::string name,
                               const ConsoleLine& say_on_console) {
  Env& env = files.Environment;
  const bool there =
      TryAnyCase(env.Files, &name, [&](const std::string& path) { return FileExists(env, path); });
  RequireFileFound(files, name, there, say_on_console);
  return name;
}

void RequireFileFound(CheckedFiles& files, const std::string& path, bool there,
                      const ConsoleLine& say_on_console) {
  Env& env = files.Environment;
  if (!there) {
    NoteMissingFile(files, path, say_on_console);
    EndProgram(0, EndCause::kFileMissing);
  }
  // A lock that is still or again there after a break is broken again after each further nine
  // polls: whatever other runs do, each of their lock files costs this wait at most one round.
  const std::string lock = LockFilePath(path);
  // The polls keep a 50 ms beat from the wait's start, to the microsecond: a late wake-up (the
  // timer's slack, a loaded machine) is made up at the next poll instead of adding up over the
  // nine.
  int64_t beat = env.Time.NowUs();
  for (int polls = 0; !TryCreateLock(files, lock);) {
    beat += int64_t{kLockPollMs} * 1000;
    PauseUntilUs(env.Time, env.Signals, beat);
    if (++polls % kLockBreakPolls == 0 && !BreakLock(files, lock)) return;
  }
}

bool TryTakeLock(CheckedFiles& files, const std::string& path) {
  const std::string lock = LockFilePath(path);
  const int error = CreateLockFile(files.Environment, lock);
  if (error != 0 && error != EEXIST) HoldIoError(files, error, lock);
  return error != EEXIST;
}

void ReleaseLock(CheckedFiles& files, const std::string& path) {
  DeleteIfExists(files, LockFilePath(path));
}

void DeleteIfExists(CheckedFiles& files, const std::string& path) {
  Env& env = files.Environment;
  // The removal itself finds out whether something is there: only where it fails is it asked
  // whether a file was (a directory was none, and is left without an error).
  if (env.Files.Unlink(path) == 0 || errno == ENOENT) return;
  const int error = errno;
  if (FileExists(env, path)) HoldIoError(files, error, path);
}

}  // namespace quill
