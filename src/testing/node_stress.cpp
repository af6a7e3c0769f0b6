#include "testing/node_stress.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <map>
#include <stdexcept>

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

constexpr std::string_view kHeldNote = "is held by a run on another node";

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
  const int players_on_line = (nodes + nodes_per_player - 1) / nodes_per_player;
  auto player_of = [&](int node) { return (node - 1) / nodes_per_player + 1; };

  HostFixture host;
  InstallBinary(host.ProgramDir());
  const int records = 2 * players_on_line + 3;
  const std::string players = PlayerFileOf(RichPlayers(records));
  // bank.dat holds the first three records only: most callers' records lie past its end.
  std::string bank;
  for (int i = 0; i < 3; ++i) {
    const auto record = EncodeBankRecord({int16_t(10 + i), int16_t(20 + i), int16_t(30 + i)});
    bank.append(record.begin(), record.end());
  }
  host.WriteFile("host/player.dat", players);
  host.WriteFile("program/bank.dat", bank);

  // Each node its own player: what the files should hold is every session played alone. Several
  // nodes for a player: the first to hold the record plays, and the others must be refused.
  const bool same_player = nodes_per_player > 1;
  std::string expected_players = players;
  std::string expected_bank = bank;
  std::vector<std::string> keys(static_cast<size_t>(nodes) + 1);
  for (int node = 1; node <= nodes; ++node) {
    keys[node] = same_player ? SamePlayerSession(node) : ShopSession(node);
    SetUpNode(host, node, IndexOfPlayer(player_of(node)), keys[node]);
  }
  auto expect_session = [&](int node) {
    const int index = IndexOfPlayer(player_of(node));
    const CallerRecords after = PredictSession(players, bank, index, keys[node]);
    if (after == RecordsAt(players, bank, index)) {
      report.Faults.push_back(Describe(node, "its session changes nothing: the keys miss"));
    }
    PutRecords(&expected_players, &expected_bank, index, after);
  };
  if (!same_player) {
    for (int node = 1; node <= nodes; ++node) expect_session(node);
  }

  // With several nodes for a player, each node's keys but the last two wait in a pipe, so that
  // the node that holds the record stays in the market until all the others of its player have
  // ended; it then gets the keys that leave.
  std::map<int, int> typing;  // node: its pipe's end for the keys, until they are all typed
  std::map<int, int> running_of_player;
  auto leave = [&](int node) {
    const auto pipe = typing.find(node);
    if (pipe == typing.end()) return;
    if (::write(pipe->second, kLeaveTheMarket.data(), kLeaveTheMarket.size()) !=
        static_cast<ssize_t>(kLeaveTheMarket.size())) {
      report.Faults.push_back(Describe(node, "its last keys could not be typed"));
    }
    ::close(pipe->second);
    typing.erase(pipe);
  };
  // The node of the player that is still running once all the others have ended: the one that
  // plays.
  auto release_the_last = [&](int player) {
    if (running_of_player[player] != 1) return;
    for (int node = 1; node <= nodes; ++node) {
      if (player_of(node) == player && typing.count(node)) {
        leave(node);
        expect_session(node);
      }
    }
  };

  const int64_t start = SteadyMs();
  std::map<pid_t, int> running;
  for (int node = 1; node <= nodes; ++node) {
    int input = -1;
    if (same_player) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
      const std::string typed = keys[node].substr(0, keys[node].size() - kLeaveTheMarket.size());
      if (::write(ends[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        throw std::runtime_error("the keys do not fit in a pipe");
      }
      input = ends[0];
      typing[node] = ends[1];
    }
    running[StartNode(host, node, input)] = node;
    if (input >= 0) ::close(input);
    ++running_of_player[player_of(node)];
  }
  if (same_player) {
    for (int player = 1; player <= players_on_line; ++player) release_the_last(player);
  }
  int refused = 0;
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    const int64_t now = SteadyMs() - start;
    if (pid <= 0) {
      if (now > report.BoundMs) {
        for (const auto& [stuck, node] : running) {
          ::kill(stuck, SIGKILL);
          report.Faults.push_back(Describe(node, "still running after the bound"));
        }
        while (::waitpid(-1, &status, 0) > 0) {
        }
        break;
      }
      ::usleep(5000);
      continue;
    }
    const auto ended = running.find(pid);
    if (ended == running.end()) continue;
    const int node = ended->second;
    report.SlowestMs = std::max(report.SlowestMs, now);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      report.Faults.push_back(Describe(node, "ended with status " + std::to_string(status)));
    }
    running.erase(ended);
    if (!same_player) continue;
    // A node that ended before its last keys must have been turned away; the one that played
    // must not have been.
    const bool turned_away =
        host.ReadFile("log." + std::to_string(node)).find(kAlreadyInTheMarket) != std::string::npos;
    if (typing.count(node)) {
      if (!turned_away) report.Faults.push_back(Describe(node, "ended early, not refused"));
      ::close(typing[node]);
      typing.erase(node);
      ++refused;
    } else if (turned_away) {
      report.Faults.push_back(Describe(node, "refused, though no other node held its player"));
    }
    --running_of_player[player_of(node)];
    release_the_last(player_of(node));
  }
  for (const auto& [node, pipe] : typing) ::close(pipe);
  report.AllMs = SteadyMs() - start;
  if (same_player) {
    report.Refused = refused;
    const std::string log = host.Exists("QUILLABY.LOG") ? host.ReadFile("QUILLABY.LOG") : "";
    int noted = 0;
    for (size_t at = log.find(kHeldNote); at != std::string::npos; at = log.find(kHeldNote, at + 1))
      ++noted;
    if (refused != nodes - players_on_line || noted != refused) {
      report.Faults.push_back(std::to_string(refused) + " nodes refused and " +
                              std::to_string(noted) + " refusals noted in QUILLABY.LOG, not " +
                              std::to_string(nodes - players_on_line));
    }
  }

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
    if (journal.find_first_not_of('\0') != std::string::npos) {
      report.Faults.push_back("bank.jnl holds an entry that was not cleared");
    }
  }
  return report;
}

}  // namespace quill::testing
