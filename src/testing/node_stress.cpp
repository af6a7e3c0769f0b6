#include "testing/node_stress.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "hostfiles/lock_files.h"
#include "hostfiles/record_journal.h"
#include "testing/host_fixture.h"
#include "testing/node_session.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

constexpr int kLocksPerRun = 5;  // start-up: both files; leaving the bank: both; the end: player
constexpr int64_t kOwnWorkMs = 15000;

// The caller of node n plays record 2n + 1: every other record belongs to nobody on the line.
int IndexOfNode(int node) { return 2 * node + 1; }

std::string Describe(int node, const std::string& what) {
  return "node " + std::to_string(node) + ": " + what;
}

}  // namespace

int64_t NodeStressBoundMs(int nodes) {
  return int64_t{kLocksPerRun} * nodes * kLockBreakPolls * kLockPollMs + kOwnWorkMs;
}

NodeStressReport RunNodeStress(int nodes) {
  NodeStressReport report;
  report.nodes = nodes;
  report.bound_ms = NodeStressBoundMs(nodes);

  HostFixture host;
  InstallBinary(host.ProgramDir());
  const std::string players = PlayerFileOf(RichPlayers(2 * nodes + 3));
  // bank.dat holds the first three records only: most callers' records lie past its end.
  std::string bank;
  for (int i = 0; i < 3; ++i) {
    const auto record = EncodeBankRecord({int16_t(10 + i), int16_t(20 + i), int16_t(30 + i)});
    bank.append(record.begin(), record.end());
  }
  host.WriteFile("host/player.dat", players);
  host.WriteFile("program/bank.dat", bank);

  std::map<int, CallerRecords> predicted;
  for (int node = 1; node <= nodes; ++node) {
    const std::string keys = ShopSession(node);
    predicted[node] = PredictSession(players, bank, IndexOfNode(node), keys);
    if (predicted[node] == RecordsAt(players, bank, IndexOfNode(node))) {
      report.faults.push_back(Describe(node, "its session changes nothing: the keys miss"));
    }
    SetUpNode(host, node, IndexOfNode(node), keys);
  }

  const int64_t start = SteadyMs();
  std::map<pid_t, int> running;
  for (int node = 1; node <= nodes; ++node) running[StartNode(host, node)] = node;
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    const int64_t now = SteadyMs() - start;
    if (pid <= 0) {
      if (now > report.bound_ms) {
        for (const auto& [stuck, node] : running) {
          ::kill(stuck, SIGKILL);
          report.faults.push_back(Describe(node, "still running after the bound"));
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
    report.slowest_ms = std::max(report.slowest_ms, now);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      report.faults.push_back(
          Describe(ended->second, "ended with status " + std::to_string(status)));
    }
    running.erase(ended);
  }
  report.all_ms = SteadyMs() - start;

  // What the files should hold: every caller's records as predicted, the rest as before, and
  // bank.dat grown to the last caller's record with zeros between.
  std::string expected_players = players;
  std::string expected_bank = bank;
  expected_bank.resize(std::max(bank.size(), (IndexOfNode(nodes) + 1) * kBankRecordSize), '\0');
  for (const auto& [node, records] : predicted) {
    expected_players.replace(IndexOfNode(node) * kPlayerRecordSize, kPlayerRecordSize,
                             std::string(records.player.begin(), records.player.end()));
    expected_bank.replace(IndexOfNode(node) * kBankRecordSize, kBankRecordSize,
                          std::string(records.bank.begin(), records.bank.end()));
  }
  const std::string actual_players = host.PlayerFileBytes();
  const std::string actual_bank = host.ReadFile("program/bank.dat");
  if (actual_players.size() != players.size()) report.faults.push_back("player.dat changed size");
  if (actual_bank.size() != expected_bank.size()) {
    report.faults.push_back("bank.dat is " + std::to_string(actual_bank.size()) + " bytes, not " +
                            std::to_string(expected_bank.size()));
  }
  for (int index = 0; index < 2 * nodes + 3; ++index) {
    const CallerRecords want = RecordsAt(expected_players, expected_bank, index);
    const CallerRecords got = RecordsAt(actual_players, actual_bank, index);
    const std::string whose =
        (index % 2 == 1 && index <= IndexOfNode(nodes)) ? "the caller's" : "nobody's";
    if (want.player != got.player) {
      report.faults.push_back("player record " + std::to_string(index) + " (" + whose +
                              ") is not as it should be");
    }
    if (want.bank != got.bank) {
      report.faults.push_back("bank record " + std::to_string(index) + " (" + whose +
                              ") is not as it should be");
    }
  }
  for (const char* left : {"host/player.daX", "program/bank.daX"}) {
    if (host.Exists(left)) report.faults.push_back(std::string(left) + " is left behind");
  }
  if (host.Exists("program/bank.jnl")) {
    const std::string journal = host.ReadFile("program/bank.jnl");
    if (journal.find_first_not_of('\0') != std::string::npos) {
      report.faults.push_back("bank.jnl holds an entry that was not cleared");
    }
  }
  return report;
}

}  // namespace quill::testing
