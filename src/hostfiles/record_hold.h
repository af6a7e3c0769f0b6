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
  kHeldElsewhere,  // another run holds it still after the wait: this run must not play
  kNoByteLocks,    // the file system takes no byte-range locks: the run goes on without
};

// Opens player.dat (links followed, as for every host file) and takes the caller's record,
// waiting up to kRecordHoldWaitMs for another run's hold to go; a signal that ends the run ends
// the wait. The opening stays in run.HeldPlayerFile (also without byte-range locks, for the
// saves' test below). kHeldElsewhere and kNoByteLocks are noted for the sysop, naming the record
// and the file; nothing is written.
// REQUIRES: player.dat is there (a missing one is RequireFile's to report).
RecordHold HoldRecord(Run& run);
// Gives the record up: after the run's last save.
void ReleaseRecord(Run& run);
// Before a record is read or written through an opening of player.dat by its path: the path
// must still name the file whose record the run holds. Where player.dat was replaced by another
// file during the run, a write there would be under no lock of this run: run-time error 5, with
// a note that says so, before anything is written. Nothing to test where the run holds nothing.
void RequireHeldFile(Run& run, CheckedFile& opened);

// Which of count records of player.dat from record first runs hold now, for the sysop's tools;
// asked, never taken. None where the file cannot be opened or keeps no byte-range locks.
std::vector<bool> HeldRecords(FileSystem& files, const std::string& path, size_t first,
                              size_t count);

}  // namespace quill
