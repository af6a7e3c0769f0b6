/*
 * Starts many door processes at once on one shared player.dat and bank.dat and checks that the
 * files end up as if the sessions had run one after another. The expected bytes are built first,
 * by playing each node's keys in-process on what the previous node left, while the real files stay
 * at their starting content. Then all processes start, are reaped as they end or killed once the
 * time bound has passed, and both files are compared with the prediction record by record.
 * Problems are gathered as sentences in the report's fault list, so one bad node does not hide the
 * others.
 */
#include "testing/node_stress.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <map>

#include "hostfiles/lock_files.h"
#include "hostfiles/record_journal.h"
#include "testing/host_fixture.h"
#include "testing/node_session.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// The count feeds the time bound below, so a lock added to or dropped from a session's path has to
// be reflected here.
constexpr int kLocksPerRun = 5;  // start-up: both files; leaving the bank: both; the end: player
constexpr int64_t kOwnWorkMs = 15000;

// Player p (from 1) is record 2p + 1: every other record belongs to nobody on the line.
int IndexOfPlayer(int player) { return 2 * player + 1; }

// Hit points, forest fights, user fights and gold, each in hand and in the bank together.
std::array<int64_t, 4> Totals(const CallerRecords& records) {
  const PlayerRecord player = DecodePlayerRecord(records.Player);
  const BankRecord bank = DecodeBankRecord(records.Bank);
  // Banked gold is read from the player record, while the banked part of the other three kinds is
  // in the bank record, so both must be decoded. Money or points moved between hand and bank leave
  // these sums unchanged.
  return {int64_t{player.HitPoints} + bank.BankHitPoints,
          int64_t{player.ForestFights} + bank.BankForestFights,
          int64_t{player.PlayerFights} + bank.BankPlayerFights,
          int64_t{player.Gold} + player.BankGold};
}

// The files' bytes with the records at `index` replaced, bank.dat grown with zeros to hold its.
void PutRecords(std::string* player_file, std::string* bank_file, int index,
                const CallerRecords& records) {
  // The replacement has the length of what it replaces, so later records keep their offsets. The
  // player file must already reach this index; unlike the bank file it is not grown.
  player_file->replace(static_cast<size_t>(index) * kPlayerRecordSize, kPlayerRecordSize,
                       std::string(records.Player.begin(), records.Player.end()));
  const size_t bank_at = static_cast<size_t>(index) * kBankRecordSize;
  // Only ever grows the file: after three records, a write at index 5 makes it six records long
  // with zeros at 3 and 4, and a later write at index 3 leaves that length alone.
  if (bank_file->size() < bank_at + kBankRecordSize) bank_file->resize(bank_at + kBankRecordSize);
  bank_file->replace(bank_at, kBankRecordSize,
                     std::string(records.Bank.begin(), records.Bank.end()));
}

std::string Describe(int node, const std::string& what) {
  return "node " + std::to_string(node) + ": " + what;
}

}  // namespace

int64_t NodeStressBoundMs(int nodes) {
  // The first factor is 64 bits wide, so the whole product is computed in 64 bits. With nine polls
  // of 50 ms, eight nodes get 5 * 8 * 9 * 50 + 15000 = 33000 ms.
  return int64_t{kLocksPerRun} * nodes * kLockBreakPolls * kLockPollMs + kOwnWorkMs;
}

NodeStressReport RunNodeStress(int nodes, int nodes_per_player) {
  NodeStressReport report;
  report.Nodes = nodes;
  report.BoundMs = NodeStressBoundMs(nodes);
  // Rounds up so that a last, partly filled group still gets a player: 8 nodes at 3 for each
  // player give (8 + 2) / 3 = 3 players, with nodes 1-3 on player 1, 4-6 on player 2 and 7-8 on
  // player 3.
  const int players_on_line = (nodes + nodes_per_player - 1) / nodes_per_player;
  auto player_of = [&](int node) { return (node - 1) / nodes_per_player + 1; };

  HostFixture host;
  InstallBinary(host.ProgramDir());
  // Leaves one record after the last caller's: 4 players use indexes up to 9, and 11 records make
  // index 10 a neighbour that must stay untouched.
  const int records = 2 * players_on_line + 3;
  const std::string players = PlayerFileOf(RichPlayers(records));
  // bank.dat holds the first three records only: most callers' records lie past its end.
  std::string bank;
  for (int i = 0; i < 3; ++i) {
    // The values differ by record and by field (index 1 holds 11, 21, 31), so a record written to
    // the wrong place shows in the comparison.
    const auto record = EncodeBankRecord({int16_t(10 + i), int16_t(20 + i), int16_t(30 + i)});
    bank.append(record.begin(), record.end());
  }
  host.WriteFile("host/player.dat", players);
  host.WriteFile("program/bank.dat", bank);

  // What the files should hold: every session played alone, one after the other, each on what
  // the one before left; the rest as before.
  std::string expected_players = players;
  std::string expected_bank = bank;
  for (int node = 1; node <= nodes; ++node) {
    const int index = IndexOfPlayer(player_of(node));
    // Nodes that share a player save in an order nobody controls, so they need sessions whose
    // changes add up in any order; the sequential prediction would not hold for them otherwise.
    const std::string keys = nodes_per_player == 1 ? ShopSession(node) : SamePlayerSession(node);
    const CallerRecords before = RecordsAt(expected_players, expected_bank, index);
    const CallerRecords after = PredictSession(expected_players, expected_bank, index, keys);
    // A session that does nothing would match its own prediction and prove nothing, so it is
    // reported as a fault, though the run still goes on.
    if (after == before) {
      report.Faults.push_back(Describe(node, "its session changes nothing: the keys miss"));
    }
    // Feeds this result into the next prediction: with two nodes for one player, node 2 is
    // predicted from what node 1 left.
    PutRecords(&expected_players, &expected_bank, index, after);
    SetUpNode(host, node, index, keys);
  }

  const int64_t start = SteadyMs();
  std::map<pid_t, int> running;
  for (int node = 1; node <= nodes; ++node) running[StartNode(host, node)] = node;
  while (!running.empty()) {
    int status = 0;
    // Takes any child of this process, so the calling test must not have other children whose exit
    // status it still needs.
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    const int64_t now = SteadyMs() - start;
    // Zero means that no child has ended yet and -1 that the call failed; both go through the
    // bound check, so the loop cannot wait forever.
    if (pid <= 0) {
      if (now > report.BoundMs) {
        for (const auto& [stuck, node] : running) {
          ::kill(stuck, SIGKILL);
          report.Faults.push_back(Describe(node, "still running after the bound"));
        }
        // Waits until no child is left, so that no killed process can still be writing when the
        // files are read below.
        while (::waitpid(-1, &status, 0) > 0) {
        }
        break;
      }
      ::usleep(5000);
      continue;
    }
    const auto ended = running.find(pid);
    if (ended == running.end()) continue;
    // Measured from the common start rather than from the process's own, and no finer than the 5
    // ms sleep between polls.
    report.SlowestMs = std::max(report.SlowestMs, now);
    // A process ended by a signal counts as a fault too. The message shows the raw wait status, in
    // which exit code 1 reads as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      report.Faults.push_back(
          Describe(ended->second, "ended with status " + std::to_string(status)));
    }
    running.erase(ended);
  }
  report.AllMs = SteadyMs() - start;

  const std::string actual_players = host.PlayerFileBytes();
  const std::string actual_bank = host.ReadFile("program/bank.dat");
  if (actual_players.size() != players.size()) report.Faults.push_back("player.dat changed size");
  if (actual_bank.size() != expected_bank.size()) {
    report.Faults.push_back("bank.dat is " + std::to_string(actual_bank.size()) + " bytes, not " +
                            std::to_string(expected_bank.size()));
  }
  for (int index = 0; index < records; ++index) {
    const CallerRecords want = RecordsAt(expected_players, expected_bank, index);
    const CallerRecords got = RecordsAt(actual_players, actual_bank, index);
    const bool a_callers = index % 2 == 1 && index <= IndexOfPlayer(players_on_line);
    const std::string whose = a_callers ? "the caller's" : "nobody's";
    // Compared apart from the raw bytes because the sums show how much was lost or doubled. A
    // mismatch here also produces a record fault below.
    if (a_callers && Totals(want) != Totals(got)) {
      const auto w = Totals(want), g = Totals(got);
      report.Faults.push_back("player " + std::to_string(index) +
                              ": hit points, forest fights, user fights and gold in hand and "
                              "bank together are " +
                              std::to_string(g[0]) + ", " + std::to_string(g[1]) + ", " +
                              std::to_string(g[2]) + ", " + std::to_string(g[3]) + ", not " +
                              std::to_string(w[0]) + ", " + std::to_string(w[1]) + ", " +
                              std::to_string(w[2]) + ", " + std::to_string(w[3]));
    }
    if (want.Player != got.Player) {
      report.Faults.push_back("player record " + std::to_string(index) + " (" + whose +
                              ") is not as it should be");
    }
    if (want.Bank != got.Bank) {
      report.Faults.push_back("bank record " + std::to_string(index) + " (" + whose +
                              ") is not as it should be");
    }
  }
  for (const char* left : {"host/player.daX", "program/bank.daX"}) {
    if (host.Exists(left)) report.Faults.push_back(std::string(left) + " is left behind");
  }
  if (host.Exists("program/bank.jnl")) {
    const std::string journal = host.ReadFile("program/bank.jnl");
    // The journal file itself may stay: an empty one, or one of zero bytes throughout, counts as
    // cleared.
    if (journal.find_first_not_of('\0') != std::string::npos) {
      report.Faults.push_back("bank.jnl holds an entry that was not cleared");
    }
  }
  return report;
}

}  // namespace quill::testing
