// One player, one run, through the real program: a second node of a player whose run is on (in
// the market, or inside a save's sync) is turned away with nothing written and no lock file
// touched; and a save killed between its two writes is finished by the player's next run, never
// by a second run beside the killed one.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "e2e_support.h"
#include "testing/node_session.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

const std::string kToBankLeave =
    "y "
    "u"
    "dh10\rk"
    "df3\rk"
    "lk";
const std::string kAfterBank =
    "ek"
    "bayyk"
    "lk"
    "gk";  // a hamburger, and out

bool CallOnFile(pid_t pid, const SyscallEntry& call, std::initializer_list<uint64_t> numbers,
                std::string_view file) {
  if (std::find(numbers.begin(), numbers.end(), call.Number) == numbers.end()) return false;
  const std::string path = PathOfDescriptor(pid, static_cast<int64_t>(call.Args[0]));
  return path.ends_with(file);
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Node 2 of the same player, started and waited for while node 1 is held: what it left.
struct SecondNode {
  int Status = -1;
  std::string Log;
};
SecondNode RunSecondNode(const HostFixture& host) {
  SecondNode second;
  ::waitpid(StartNode(host, 2), &second.Status, 0);
  second.Log = host.ReadFile("log.2");
  return second;
}

// Node 1 plays, held at a moment of its run while node 2 of the same player tries to start: at
// the entrance (player.daX held by start-up all along), inside the bank's journal sync (a slow
// disk), inside the end's save. Node 2 is refused after its wait and writes nothing; node 1's
// whole session is saved, and player.daX is the one node 1 made.
TEST(OnePlayerTest, ASecondNodeOfAPlayerWhoseRunIsOnIsTurnedAway) {
  const struct {
    const char* Name;
    std::initializer_list<uint64_t> Calls;
    std::string_view File;  // empty: standard input
    int Nth;
  } cases[] = {
      {"at the entrance", {SYS_read}, "", 1},
      {"inside the bank's journal sync", {SYS_fsync, SYS_fdatasync}, "/bank.jnl", 1},
      {"inside the end's save", {SYS_fsync, SYS_fdatasync}, "/player.dat", 2},
  };
  for (const auto& c : cases) {
    HostFixture host;
    InstallBinary(host.ProgramDir());
    const std::string keys = kToBankLeave + kAfterBank;
    SetUpNode(host, 1, 0, keys);
    SetUpNode(host, 2, 0,
              "y ckbayklk"
              "gk");  // a gem, were it let in
    const std::string players = host.PlayerFileBytes();
    const std::string bank = host.ReadFile("program/bank.dat");
    const CallerRecords expected = PredictSession(players, bank, 0, keys);
    std::optional<SecondNode> second;
    ino_t lock_before = 0, lock_after = 0;
    std::string players_then, bank_then;
    int calls = 0;
    auto hold_here = [&](pid_t pid, const SyscallEntry& call) {
      const bool on = c.File.empty() ? call.Number == SYS_read && call.Args[0] == 0
                                     : CallOnFile(pid, call, c.Calls, c.File);
      return on && ++calls == c.Nth;
    };
    const TracedEnd first = RunTraced(
        {NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), host.Path("log.1"), 60000},
        [&](pid_t pid, const SyscallEntry& call) {
          if (!second && hold_here(pid, call)) {
            players_then = host.PlayerFileBytes();
            bank_then = host.ReadFile("program/bank.dat");
            lock_before = InodeOf(host.Path("host/player.daX"));
            second = RunSecondNode(host);
            lock_after = InodeOf(host.Path("host/player.daX"));
            EXPECT_EQ(host.PlayerFileBytes(), players_then) << c.Name << ": node 2 wrote";
            EXPECT_EQ(host.ReadFile("program/bank.dat"), bank_then) << c.Name << ": node 2 wrote";
          }
          return TraceAction::kGo;
        });
    ASSERT_TRUE(second.has_value()) << c.Name << ": node 1 never came there";
    EXPECT_EQ(first.ExitCode, 0) << c.Name;
    EXPECT_TRUE(WIFEXITED(second->Status) && WEXITSTATUS(second->Status) == 0) << c.Name;
    EXPECT_NE(second->Log.find(kAlreadyInTheMarket), std::string::npos) << c.Name << second->Log;
    EXPECT_EQ(second->Log.find("Shall you enter?"), std::string::npos) << c.Name;
    if (std::string_view(c.Name) == "at the entrance") {
      EXPECT_NE(lock_before, 0u) << c.Name << ": start-up holds player.daX";
    }
    EXPECT_EQ(lock_after, lock_before) << c.Name << ": node 2 broke or made a lock file";
    EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), host.ReadFile("program/bank.dat"), 0), expected)
        << c.Name << ": node 1's session is not what was saved";
    EXPECT_NE(host.ReadFile("QUILLABY.LOG").find("Player record 0 of "), std::string::npos)
        << c.Name;
    EXPECT_FALSE(host.Exists("host/player.daX")) << c.Name;
  }
}

// A save killed between its bank.dat write and its player.dat write while node 2 of the same
// player tries to start: node 2 is refused while the killed run still lives, and the player's
// next run after the kill finishes the save before the records count.
TEST(OnePlayerTest, ASaveKilledBetweenItsWritesIsFinishedByTheNextRunNotByASecondNode) {
  HostFixture host;
  InstallBinary(host.ProgramDir());
  SetUpNode(host, 1, 0, kToBankLeave + kAfterBank);
  SetUpNode(host, 2, 0,
            "y ckbayklk"
            "gk");
  const std::string players = host.PlayerFileBytes();
  const std::string bank = host.ReadFile("program/bank.dat");
  const CallerRecords after_bank = PredictSession(players, bank, 0, kToBankLeave);
  bool bank_written = false;
  std::optional<SecondNode> second;
  const TracedEnd killed =
      RunTraced({NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), "", 60000},
                [&](pid_t pid, const SyscallEntry& call) {
                  if (CallOnFile(pid, call, {SYS_pwrite64, SYS_write}, "/bank.dat"))
                    bank_written = true;
                  if (bank_written && !second &&
                      CallOnFile(pid, call, {SYS_pwrite64, SYS_write}, "/player.dat")) {
                    second = RunSecondNode(host);
                    return TraceAction::kKill;
                  }
                  return TraceAction::kGo;
                });
  ASSERT_TRUE(second.has_value()) << "node 1 never came between the writes";
  EXPECT_TRUE(killed.Killed);
  EXPECT_NE(second->Log.find(kAlreadyInTheMarket), std::string::npos) << second->Log;
  // Between the writes: bank.dat after the visit, player.dat before it.
  EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), bank, 0).Player, RecordsAt(players, bank, 0).Player);
  EXPECT_EQ(RecordsAt(players, host.ReadFile("program/bank.dat"), 0).Bank, after_bank.Bank);

  host.WriteFile("keys.2", "n");
  int status = -1;
  ::waitpid(StartNode(host, 2), &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(host.ReadFile("log.2").find(kAlreadyInTheMarket), std::string::npos);
  EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), host.ReadFile("program/bank.dat"), 0), after_bank);
  EXPECT_EQ(host.ReadFile("program/bank.jnl").find_first_not_of('\0'), std::string::npos);
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

}  // namespace
}  // namespace quill::testing
