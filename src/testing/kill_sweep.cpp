/*
 * Plays one session under a system call trace, kills it at chosen calls and checks that the
 * records left behind belong to one whole state. RunKillSweep first predicts the permitted states
 * in-process, then traces an untouched run to learn how many calls there are and which write
 * records. From these it picks the kill points, and worker threads take them one by one from a
 * shared counter. Each TryKillPoint has a host directory of its own, so only merging into the
 * report needs the mutex. The predictions change the working directory of the process and so must
 * be finished before the workers start.
 */
#include "testing/kill_sweep.h"

#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "testing/host_fixture.h"
#include "testing/node_session.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

constexpr int kCaller = 1;  // the caller's record; bank.dat holds record 0 only
// Sets the amounts typed in the bank: for 5 these are 8 hit points and 135 gold paid in, and 3 hit
// points taken back.
constexpr int kVariant = 5;

struct Files {
  std::string Players, Bank;
  std::string Binary;  // installed once: a copy made while another thread forks could stay busy
};

// One permitted outcome: the caller's player and bank records together, and the name under which
// the report counts it.
struct State {
  const char* Name;
  CallerRecords Records;
};

// The size test comes first because the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A host with the caller on node 1 and these keys, the binary installed.
void SetUpHost(HostFixture& host, const Files& files, const std::string& keys) {
  std::filesystem::create_hard_link(files.Binary, host.ProgramDir() + "/QUILLABY");
  host.WriteFile("host/player.dat", files.Players);
  host.WriteFile("program/bank.dat", files.Bank);
  SetUpNode(host, 1, kCaller, keys);
}

// The killed run and the next run share this command and keys path, so the session played is
// whatever keys.1 holds when the run starts.
TracedRun RunOf(const HostFixture& host, int timeout_ms) {
  return {NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), "", timeout_ms};
}

// One kill point: the killed run, the next run, and what they left.
void TryKillPoint(int64_t k, const Files& files, const std::string& keys,
                  const std::vector<State>& states, KillSweepReport& report, std::mutex& mutex) {
  HostFixture host;
  SetUpHost(host, files, keys);
  const TracedEnd killed = RunTraced(RunOf(host, 60000), [k](pid_t, const SyscallEntry& entry) {
    return entry.Index == k ? TraceAction::kKill : TraceAction::kGo;
  });

  // The next run of the same player: in and straight out again.
  host.WriteFile("keys.1", "n");
  const int64_t start = SteadyMs();
  // This run starts in the same host directory, with the locks, journal and half-finished files of
  // the killed run still in place. Its time limit is itself a check: running into it is reported
  // as a fault.
  const TracedEnd next = RunTraced(RunOf(host, kNextRunBoundMs),
                                   [](pid_t, const SyscallEntry&) { return TraceAction::kGo; });
  const int64_t next_ms = SteadyMs() - start;

  // Faults are collected locally so that the lock is not held while programs run or files are
  // read.
  std::vector<std::string> faults;
  const std::string at = "kill at call " + std::to_string(k) + ": ";
  if (killed.TimedOut) faults.push_back(at + "the killed run never ended");
  if (next.TimedOut || next.ExitCode != 0) {
    faults.push_back(at + "the next run " +
                     (next.TimedOut ? std::string("never ended")
                                    : "ended with " + std::to_string(next.ExitCode)));
  }
  const std::string players = host.PlayerFileBytes();
  const std::string bank = host.ReadFile("program/bank.dat");
  const CallerRecords left = RecordsAt(players, bank, kCaller);
  // Both records are compared as one value. A player record from after the bank visit beside a
  // bank record from before it matches no state, although each is whole by itself.
  const auto state =
      std::find_if(states.begin(), states.end(), [&](const State& s) { return s.Records == left; });
  if (state == states.end()) faults.push_back(at + "the caller's records are in no whole state");
  if (players.size() != files.Players.size()) faults.push_back(at + "player.dat changed size");
  for (const int other : {0, 2}) {
    if (RecordsAt(players, bank, other).Player !=
        RecordsAt(files.Players, files.Bank, other).Player)
      faults.push_back(at + "player record " + std::to_string(other) + " changed");
  }
  // Only the first record's bytes are compared, since the file may rightly have grown by the
  // caller's own record.
  if (bank.compare(0, files.Bank.size(), files.Bank) != 0)
    faults.push_back(at + "bank record 0 changed");
  // With the caller at index 1, two records is the most the file may hold.
  if (bank.size() > (kCaller + 1) * kBankRecordSize)
    faults.push_back(at + "bank.dat grew past the caller");
  if (host.Exists("host/player.daX")) faults.push_back(at + "player.daX is left behind");
  // A journal that is absent, empty or all zero bytes counts as holding no entry; one nonzero byte
  // is enough for a fault.
  if (host.Exists("program/bank.jnl") &&
      host.ReadFile("program/bank.jnl").find_first_not_of('\0') != std::string::npos) {
    faults.push_back(at + "the journal still holds an entry");
  }

  std::lock_guard lock(mutex);
  ++report.Points;
  if (state != states.end()) ++report.Outcomes[state->Name];
  report.SlowestNextMs = std::max(report.SlowestNextMs, next_ms);
  report.Faults.insert(report.Faults.end(), faults.begin(), faults.end());
}

}  // namespace

KillSweepReport RunKillSweep(const KillSweepOptions& options) {
  KillSweepReport report;
  std::string bank;
  const auto first = EncodeBankRecord({7, 8, 9});
  bank.append(first.begin(), first.end());
  // Each host hard-links to the binary installed here, so it is never copied while threads are
  // forking. A hard link needs both names on one file system, which holds because all fixtures
  // live under the same temporary directory.
  const HostFixture binary_home;
  const Files files{PlayerFileOf(RichPlayers(3)), bank, InstallBinary(binary_home.ProgramDir())};
  const std::string keys = ShopSession(kVariant, true);
  const std::vector<State> states = {
      {"as before the run", RecordsAt(files.Players, files.Bank, kCaller)},
      {"as after the bank visit",
       PredictSession(files.Players, files.Bank, kCaller, ShopSessionToBankLeave(kVariant))},
      {"as after the whole session", PredictSession(files.Players, files.Bank, kCaller, keys)},
  };
  // If the bank visit or the part after it changed nothing, a kill could not be assigned to a
  // state and the sweep would prove little, so it stops here.
  if (states[0].Records == states[1].Records || states[1].Records == states[2].Records) {
    report.Faults.push_back("the session's states are not told apart: the keys miss");
    return report;
  }

  // The whole session once, untouched: its calls, and which of them write records.
  {
    HostFixture host;
    SetUpHost(host, files, keys);
    // Nothing is killed in this run. The first argument of each of the four calls is a descriptor,
    // which is turned into a path while the process is held at the call. The ending "/program"
    // catches a sync of the program directory itself.
    const TracedEnd whole = RunTraced(RunOf(host, 60000), [&](pid_t pid, const SyscallEntry& e) {
      const bool writes = e.Number == SYS_pwrite64 || e.Number == SYS_write ||
                          e.Number == SYS_fsync || e.Number == SYS_fdatasync;
      if (writes) {
        const std::string path = PathOfDescriptor(pid, static_cast<int64_t>(e.Args[0]));
        if (EndsWith(path, "/player.dat") || EndsWith(path, "/bank.dat") ||
            EndsWith(path, "/bank.jnl") || EndsWith(path, "/program")) {
          report.RecordWrites.push_back(e.Index);
        }
      }
      return TraceAction::kGo;
    });
    report.Calls = whole.Syscalls;
    const CallerRecords left =
        RecordsAt(host.PlayerFileBytes(), host.ReadFile("program/bank.dat"), kCaller);
    // The real program must end just where the in-process prediction did, or comparing killed runs
    // with the predictions would mean nothing.
    if (whole.ExitCode != 0 || left != states[2].Records) {
      report.Faults.push_back("the untouched session did not end as predicted");
      return report;
    }
  }

  // A set, because the windows of neighbouring writes overlap and the spread may hit them too;
  // each point is tried once.
  std::set<int64_t> points;
  if (options.EveryCall) {
    for (int64_t k = 1; k <= report.Calls; ++k) points.insert(k);
  } else {
    for (const int64_t write : report.RecordWrites) {
      // A write at call 100 with a window of 2 gives the points 98 to 102. Calls are counted from
      // 1, so lower values are dropped.
      for (int64_t k = write - options.Window; k <= write + options.Window; ++k) {
        if (k >= 1) points.insert(k);
      }
    }
    // Dividing by one more than the spread keeps the points off the very end: 3100 calls and a
    // spread of 30 give 100, 200 and so on to 3000.
    for (int i = 1; i <= options.Spread; ++i)
      points.insert(i * report.Calls / (options.Spread + 1));
  }
  const std::vector<int64_t> order(points.begin(), points.end());
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::vector<std::thread> workers;
  for (int w = 0; w < std::max(1, options.Parallel); ++w) {
    workers.emplace_back([&] {
      // The atomic increment hands each index to exactly one worker, and a worker stops once its
      // index is past the end.
      for (size_t i; (i = next++) < order.size();) {
        TryKillPoint(order[i], files, keys, states, report, mutex);
      }
    });
  }
  // The workers refer to locals of this function, so all of them must have ended before it
  // returns.
  for (std::thread& worker : workers) worker.join();
  return report;
}

}  // namespace quill::testing
