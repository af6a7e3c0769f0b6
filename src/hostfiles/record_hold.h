// One run per player: a run holds its caller's 236 bytes of player.dat for the whole run with an
// exclusive open-file-description lock (fcntl F_OFD_SETLK, a write lock on record n's bytes
// [n * 236, n * 236 + 236)), taken before the record is read. The kernel drops it with the
// descriptor, at any end of the process, SIGKILL included, so it is never left behind. Only runs
// of the module look at it: the lock files player.daX and bank.daX stay as the host game and
// other nodes know them. While a run holds the record, no second run of the same player starts,
// so the run's own records are the only ones its saves write (hostfiles/record_journal.h); the
// one other writer of the record during a run is the host game on another node, which follows
// only the lock files, and a save writes the run's record over what it wrote.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hostfiles/checked_file.h"

namespace quill {

struct Run;

// How long a run waits for another run of its player that is just ending (its closing pause,
// its save's lock waits), in polls of the run's signal-aware pause.
constexpr int kRecordHoldWaitMs = 3000;
constexpr int kRecordHoldPollMs = 50;

enum class RecordHold {
  kHeld,           // this run holds the record until it ends or releases it
  kHeldAfterWait,  // as kHeld, after a wait for another run's hold to go
  kHeldElsewhere,  // another run holds it still after the wait: this run must not play
  kNoByteLocks,    // the file system takes no byte-range locks: the run goes on without
  kNoFile,         // no player.dat (FileExists false): nothing held, RequireFile reports it
};

// Opens player.dat (links followed, as for every host file; its name in any case, tried as
// named first, run.PlayerFile becoming the name found) and takes the caller's record, waiting up
// to kRecordHoldWaitMs for another run's hold to go; a signal that ends the run ends the wait.
// The opening stays in run.HeldPlayerFile, also without byte-range locks: the record is read
// and written through it (PlayerFileOpening). kHeldElsewhere and kNoByteLocks are noted for the
// sysop, naming the record and the file; nothing is written.
RecordHold HoldRecord(Run& run);
// Gives the record up: after the run's last save.
void ReleaseRecord(Run& run);

// player.dat for one read or save of the caller's record: the opening the run holds it through,
// once one look at the path finds that it still names that file. Where player.dat was replaced
// by another file during the run, a write there would be under no lock of this run: run-time
// error 5, with a note that says so, before anything is read or written. Where the run holds
// no opening, one of the path's own, for this use alone.
class PlayerFileOpening {
 public:
  explicit PlayerFileOpening(Run& run);
  PlayerFileOpening(const PlayerFileOpening&) = delete;
  PlayerFileOpening& operator=(const PlayerFileOpening&) = delete;

  CheckedFile& File() { return *file_; }
  // The use ends: an opening of its own is closed (the result tested), the run's stays open.
  void Close();

 private:
  std::optional<CheckedFile> own_;
  CheckedFile* file_;
};

// Which of count records of player.dat from record first runs hold now, for the sysop's tools;
// asked, never taken. None where the file cannot be opened or keeps no byte-range locks.
std::vector<bool> HeldRecords(FileSystem& files, const std::string& path, size_t first,
                              size_t count);

}  // namespace quill
