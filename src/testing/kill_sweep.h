// Kill at every step: a session through every shop and the bank, played by the real QUILLABY
// and killed with SIGKILL at its k-th system call, then the next run of the same player. The
// caller's two records must then be as before the killed run, as after its bank visit or as
// after its whole session, never a mix (the totals of gold, hit points and fights conserved,
// no record torn); every other record as it was; the next run must break the killed run's lock
// files and end in time, and leave no journal entry.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quill::testing {

struct KillSweepOptions {
  bool EveryCall = false;  // every k; otherwise around each record write, and a spread
  int Window = 2;          // calls on either side of a record write
  int Spread = 30;         // kill points spread over the rest of the session
  int Parallel = 12;       // runs at once
};

struct KillSweepReport {
  int64_t Calls = 0;                    // system calls of the whole session
  std::vector<int64_t> RecordWrites;    // the calls that write or sync a record or the journal
  int Points = 0;                       // kill points tried
  std::map<std::string, int> Outcomes;  // which state each kill left, by name
  int64_t SlowestNextMs = 0;            // the slowest next run
  std::vector<std::string> Faults;      // empty when nothing was lost
};

// The most the next run may take: two stale locks to break at start-up, its own at the end,
// and time for its work.
constexpr int64_t kNextRunBoundMs = 15000;

KillSweepReport RunKillSweep(const KillSweepOptions& options);

}  // namespace quill::testing
