/*
 * Keeps two runs from playing the same player, by a byte-range lock on the record in player.dat.
 * HoldRecord opens the file, takes the lock and leaves the opening in the run; PlayerFileOpening
 * then lends that opening to each read or save, and ReleaseRecord closes it. HeldRecords only asks
 * which records are locked.
 */
#include "hostfiles/record_hold.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/dos_error.h"
#include "base/note_sink.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/player_record.h"
#include "hostfiles/run.h"

namespace quill {

RecordHold HoldRecord(Run& run) {
  Env& env = run.Environment;
  std::string path = PlayerFileName(run);
  std::optional<CheckedFile> opened = CheckedFile::OpenReadWriteAnyCase(run.Files, &path);
  // Set even when nothing was opened, so that later steps and their messages have a path to name.
  run.PlayerFile = path;
  if (!opened) return RecordHold::kNoFile;
  CheckedFile& file = run.HeldPlayerFile.emplace(std::move(*opened));
  const std::string record = "record " + std::to_string(run.PlayerIndex) + " of " + path;
  // A free record is taken at the first try. Otherwise tries come at 0, 50, 100 and so on up to
  // 3000 ms, which makes 61 tries and 60 pauses.
  for (int waited = 0;; waited += kRecordHoldPollMs) {
    const int error = file.TryLockBytes(PlayerRecordOffset(run), kPlayerRecordSize);
    if (error == 0) return waited == 0 ? RecordHold::kHeld : RecordHold::kHeldAfterWait;
    // EAGAIN and EACCES mean another opening has the lock, and EINTR a try cut short; these are
    // tried again. Any other error would not go away by waiting.
    if (error != EAGAIN && error != EACCES && error != EINTR) {
      NoteForSysop(env, "Player " + record + " cannot be held against another node of the same " +
                            "player (" + std::strerror(error) +
                            "): the file system takes no byte-range locks");
      return RecordHold::kNoByteLocks;
    }
    if (waited >= kRecordHoldWaitMs) break;
    PauseMs(env.Time, env.Signals, kRecordHoldPollMs);
  }
  // With no opening held, PlayerFileOpening would open the path by itself, without a lock, so the
  // caller has to end the run on this result.
  run.HeldPlayerFile.reset();
  NoteForSysop(env, "Player " + record +
                        " is held by a run on another node: the caller is already in the market "
                        "there, and this run ends writing nothing");
  return RecordHold::kHeldElsewhere;
}

void ReleaseRecord(Run& run) { run.HeldPlayerFile.reset(); }

namespace {

// Needs run.HeldPlayerFile to be set. The caller's address is passed in so that the error names
// the place of use and not this helper.
CheckedFile* RunsOpening(Run& run, const void* caller) {
  CheckedFile& held = *run.HeldPlayerFile;
  if (held.SameFileAs(PlayerFilePath(run))) return &held;
  RaiseRunTimeError(run.Environment, kFileAccessDenied, caller,
                    "using " + PlayerFilePath(run) +
                        ": it was replaced by another file during the run, whose record this run "
                        "does not hold; nothing is written there");
}

}  // namespace

// Out of line, so that the replaced file's run-time error names the use's line.
[[gnu::noinline]] PlayerFileOpening::PlayerFileOpening(Run& run) {
  if (run.HeldPlayerFile) {
    file_ = RunsOpening(run, __builtin_return_address(0));
  } else {
    file_ = &own_.emplace(CheckedFile::OpenReadWrite(run.Files, PlayerFilePath(run)));
  }
}

void PlayerFileOpening::Close() {
  // Closing the run's own opening here would drop its lock in mid-run.
  if (own_) own_->Close();
}

std::vector<bool> HeldRecords(FileSystem& files, const std::string& path, size_t first,
                              size_t count) {
  std::vector<bool> held(count, false);
  // O_NONBLOCK keeps the open from hanging if the path names a FIFO.
  const int fd = files.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return held;
  for (size_t i = 0; i < count; ++i) {
    bool locked = false;
    if (files.TestLockRange(fd, static_cast<off_t>((first + i) * kPlayerRecordSize),
                            kPlayerRecordSize, &locked) != 0) {
      // The records not yet asked about stay false, and the descriptor is still closed below.
      break;
    }
    held[i] = locked;
  }
  files.Close(fd);
  return held;
}

}  // namespace quill
