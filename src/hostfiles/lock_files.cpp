#include "hostfiles/lock_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/clock.h"
#include "base/file_case.h"
#include "base/program_end.h"
#include "hostfiles/checked_file.h"

namespace quill {
namespace {

// Takes the lock unless a lock file is there; false when there is one.
bool TryCreateLock(const std::string& lock) {
  const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return false;
  HoldIoError(errno);
  return true;  // as if taken: the held error ends the run at the next checked operation
}

void NoteMissingFile(const std::string& path, ConsoleLine say_on_console) {
  say_on_console(path + " does not exist!");
  CheckedFile log = CheckedFile::Create(ResolveFileCase("error.log"));
  log.Write(path + " Did Not Exist!\r\n");
  log.Close();
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string LockFilePath(const std::string& path) {
  if (path.empty()) return path;
  std::string lock = path;
  lock.back() = 'X';
  return lock;
}

void RequireFile(const std::string& path, ConsoleLine say_on_console) {
  if (!FileExists(path)) {
    NoteMissingFile(path, say_on_console);
    EndProgram(0);
  }
  const std::string lock = LockFilePath(path);
  for (;;) {
    // The exclusive create is the test: it fails where a lock is there.
    if (TryCreateLock(lock)) return;
    // A lock is there: wait it out, and remove it after the ninth poll. A lock that is there
    // again after that (another run took it in the meantime, and may end without removing it)
    // is counted anew, so that no wait goes on for ever.
    // The polls keep a 50 ms beat from the wait's start: a late wake-up (a loaded machine) is
    // made up at the next poll instead of adding up over the nine.
    int64_t beat = NowMs();
    for (int polls = 1; FileExists(lock);) {
      beat += kLockPollMs;
      SleepMs(static_cast<int>(std::max<int64_t>(beat - NowMs(), 0)));
      if (++polls == kLockBreakPolls + 1) {
        DeleteIfExists(lock);
        polls = 1;
      }
    }
  }
}

void ReleaseLock(const std::string& path) { DeleteIfExists(LockFilePath(path)); }

void DeleteIfExists(const std::string& path) {
  if (FileExists(path) && ::unlink(path.c_str()) != 0 && errno != ENOENT) HoldIoError(errno);
}

}  // namespace quill
