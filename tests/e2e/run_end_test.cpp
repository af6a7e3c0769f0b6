// Every kind of end of the real program on a STDIO line, and two nodes in the bank at once: each
// end saves through the exit procedures, nothing is written where a file no longer holds the
// record, and no node's save touches another node's record.
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "e2e_support.h"
#include "testing/node_session.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

constexpr const char* kCarrierDropped = "Carrier Dropped, returning to BBS.";

constexpr const char* kStdio = "STDIO\r\nTELNET OFF\r\n";
// Every menu's prompt begins so (its default key follows in colour).
constexpr const char* kMenu = "What do you wish to do?";

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Types keys, each then waiting for a text to be on the screen the given number of times.
bool Play(PipedProgram& program,
          const std::vector<std::tuple<std::string, std::string, int>>& steps) {
  for (const auto& [keys, text, times] : steps) {
    program.Send(keys);
    if (!program.WaitUntil([&, text = text, times = times](const std::string& out) {
          return Count(out, text) >= static_cast<size_t>(times);
        })) {
      return false;
    }
  }
  return true;
}

TEST(RunEndTest, EachSignalThatWouldEndTheProcessEndsTheRunAtAShopsMenuAndSaves) {
  const struct {
    const char* Name;
    int SignalNumber;
  } signals[] = {
      {"SIGHUP", SIGHUP},       {"SIGTERM", SIGTERM},   {"SIGQUIT", SIGQUIT},
      {"SIGINT", SIGINT},       {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},
      {"SIGALRM", SIGALRM},     {"SIGXCPU", SIGXCPU},   {"SIGPWR", SIGPWR},
      {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},   {"SIGIO", SIGIO},
      {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN}, {"SIGRTMIN+1", SIGRTMIN + 1},
      {"SIGRTMAX", SIGRTMAX},
  };
  // In the restaurant, a hamburger with its add-on bought, back at its menu.
  const std::string keys =
      "y "
      "ek"
      "bayyk";
  std::vector<std::unique_ptr<HostFixture>> hosts;
  std::vector<std::unique_ptr<PipedProgram>> programs;
  for (const auto& s : signals) {
    hosts.push_back(std::make_unique<HostFixture>());
    HostFixture& host = *hosts.back();
    host.WriteFile("host/node1.dat", kStdio);
    programs.push_back(std::make_unique<PipedProgram>(
        std::vector<std::string>{InstallBinary(host.ProgramDir()), "1", host.HostDir()},
        host.Root()));
    ASSERT_TRUE(Play(
        *programs.back(),
        {{"", "Shall you enter?", 1}, {"y ", kMenu, 1}, {"ek", kMenu, 2}, {"bayyk", kMenu, 3}}))
        << s.Name << "\n"
        << programs.back()->Output();
  }
  const HostFixture alone;
  const CallerRecords expected =
      PredictSession(alone.PlayerFileBytes(), alone.ReadFile("program/bank.dat"), 0, keys);
  ASSERT_NE(expected.Player, RecordsAt(alone.PlayerFileBytes(), "", 0).Player);

  for (size_t i = 0; i < programs.size(); ++i) programs[i]->Signal(signals[i].SignalNumber);
  for (size_t i = 0; i < programs.size(); ++i) {
    const auto& s = signals[i];
    const bool interrupt = s.SignalNumber == SIGINT;
    EXPECT_EQ(programs[i]->WaitExit(), interrupt ? 255 : 0) << s.Name;
    EXPECT_EQ(programs[i]->Log(), "") << s.Name << ": standard error may reach the caller too";
    EXPECT_EQ(RecordsAt(hosts[i]->PlayerFileBytes(), "", 0).Player, expected.Player)
        << s.Name << ": the record was not saved";
    EXPECT_FALSE(hosts[i]->Exists("host/player.daX")) << s.Name;
  }
}

// A BBS starts the door with SIGPIPE at its default: the program's own ignoring of it is all that
// turns the write to a caller's output that has gone into a dropped line instead of a kill that
// loses the purchase.
TEST(RunEndTest, AStdioOutputClosedAfterAPurchaseIsADroppedLineThatSaves) {
  HostFixture host;
  host.WriteFile("host/node1.dat", kStdio);
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  // An Angry Hampster bought, Rahkar kicked, back at the square.
  ASSERT_TRUE(Play(program, {{"", "Shall you enter?", 1},
                             {"y ", kMenu, 1},
                             {"r ", kMenu, 2},
                             {"bay ", kMenu, 3},
                             {"k ", kMenu, 4}}))
      << program.Output();
  program.CloseOutput();
  program.Send("r");  // the pet shop's greeting finds no reader
  EXPECT_EQ(program.WaitExit(), 0);
  EXPECT_EQ(program.Log(), "") << "standard error may reach the caller too";
  const PlayerRecord saved = host.ReadPlayer(0);
  EXPECT_EQ(saved.Gold, 800);
  EXPECT_EQ(saved.WeaponNumber, 1);
  EXPECT_EQ(saved.WeaponName, "Angry Hampster");
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

TEST(RunEndTest, APlayerFileEmptiedDuringTheRunGetsNoRecordWritten) {
  const struct {
    const char* Name;
    std::vector<std::tuple<std::string, std::string, int>> BeforeCut;
    std::string AfterCut;
  } cases[] = {
      {"leaving the market", {}, "gk"},
      {"leaving the bank after a deposit",
       {{"u", kMenu, 2}, {"dh10\r", "MORE", 2}, {"k", kMenu, 4}},
       "lk"},
  };
  for (const auto& c : cases) {
    HostFixture host;
    host.WriteFile("host/node1.dat", kStdio);
    host.WriteNodeInfo(2, "Third");
    host.WriteBankRecords({{1, 2, 3}});
    PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    ASSERT_TRUE(Play(program, {{"", "Shall you enter?", 1}, {"y ", kMenu, 1}})) << c.Name;
    ASSERT_TRUE(Play(program, c.BeforeCut)) << c.Name << "\n" << program.Output();
    host.WriteFile("host/player.dat", "");
    program.Send(c.AfterCut);
    EXPECT_EQ(program.WaitExit(), 100) << c.Name;
    EXPECT_EQ(host.PlayerFileBytes(), "") << c.Name << ": records were invented";
    EXPECT_EQ(host.ReadBankRecord(0), (BankRecord{1, 2, 3})) << c.Name;
    EXPECT_EQ(host.ReadFile("program/bank.dat").size(), kBankRecordSize) << c.Name;
    EXPECT_NE(host.ReadFile("ERROR.LOG").find("Exitcode = 100"), std::string::npos) << c.Name;
  }
}

// A file size limit below the caller's records: the writes fail as disk write errors (SIGXFSZ
// does not end the process), and no record is cut short at the limit.
TEST(RunEndTest, AFileSizeLimitIsADiskWriteErrorAndTearsNoRecord) {
  HostFixture host;
  host.WriteFile("host/node1.dat", kStdio);
  host.WriteNodeInfo(2, "Third");  // player.dat's record 2 lies at 472 to 707
  const std::string players = host.PlayerFileBytes();
  const std::string binary = InstallBinary(host.ProgramDir());
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 600;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  PipedProgram program({binary, "1", host.HostDir()}, host.Root());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_TRUE(Play(program, {{"", "Shall you enter?", 1},
                             {"y ", kMenu, 1},
                             {"u", kMenu, 2},
                             {"dh10\r", "MORE", 2},
                             {"k", kMenu, 4}}))
      << program.Output();
  program.Send("lk");
  EXPECT_EQ(program.WaitExit(), 101);
  EXPECT_EQ(host.PlayerFileBytes(), players);
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "");
}

// SIGTERM while start-up waits for a lock that another run left: the wait ends there, as a
// dropped line, and the lock file is left as it was (this run never took it).
TEST(RunEndTest, ASignalDuringALockWaitEndsTheRunThere) {
  HostFixture host;
  host.WriteFile("host/node1.dat", kStdio);
  host.WriteFile("host/player.daX", "another run's");
  InstallBinary(host.ProgramDir());
  host.WriteFile("keys", "n");
  const std::string log = host.Path("log");
  bool signalled = false;
  const TracedEnd end = RunTraced(
      {NodeCommand(host, 1), host.Root(), host.Path("keys"), log, 30000},
      [&](pid_t pid, const SyscallEntry& call) {
        // The first lock poll: the signal pipe alone, for the rest of its 50 ms.
        const std::optional<int64_t> timeout = PollTimeoutMs(pid, call);
        if (!signalled && timeout && call.Args[1] == 1 && *timeout > 0 && *timeout <= 50) {
          ::kill(pid, SIGTERM);
          signalled = true;
        }
        return TraceAction::kGo;
      });
  ASSERT_TRUE(signalled);
  EXPECT_EQ(end.ExitCode, 0);
  // Ended in the wait: the other run's lock was never taken over.
  EXPECT_EQ(host.ReadFile("host/player.daX"), "another run's");
}

bool WritesTo(pid_t pid, const SyscallEntry& call, std::string_view file) {
  if (call.Number != SYS_pwrite64 && call.Number != SYS_write) return false;
  const std::string path = PathOfDescriptor(pid, static_cast<int64_t>(call.Args[0]));
  return path.size() >= file.size() &&
         path.compare(path.size() - file.size(), file.size(), file) == 0;
}

// SIGTERM at a save's write: the save runs whole, and the signal ends the run after it (when
// leaving the bank, before the keys typed ahead are played; at the end, the run is ending
// already, with its own exit code).
TEST(RunEndTest, ASignalDuringASaveIsActedOnAfterIt) {
  const std::string to_bank_leave =
      "y "
      "u"
      "dh10\rk"
      "df3\rk"
      "lk";
  const std::string after =
      "ek"
      "bayyk"
      "lk"
      "gk";  // a purchase after the bank, never played when the signal ends the run there
  const struct {
    const char* Name;
    std::string_view File;  // the signal comes at the write of this file
    int Write;              // the how-manyth
    std::string Keys;
    std::string Played;  // what the records show
  } cases[] = {
      {"leaving the bank", "/bank.jnl", 1, to_bank_leave + after, to_bank_leave},
      {"the end's save", "/player.dat", 2, to_bank_leave + after, to_bank_leave + after},
  };
  for (const auto& c : cases) {
    HostFixture host;
    InstallBinary(host.ProgramDir());
    SetUpNode(host, 1, 0, c.Keys);
    const CallerRecords expected =
        PredictSession(host.PlayerFileBytes(), host.ReadFile("program/bank.dat"), 0, c.Played);
    int writes = 0;
    const TracedEnd end = RunTraced(
        {NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), host.Path("log"), 30000},
        [&](pid_t pid, const SyscallEntry& call) {
          if (WritesTo(pid, call, c.File) && ++writes == c.Write) ::kill(pid, SIGTERM);
          return TraceAction::kGo;
        });
    EXPECT_GE(writes, c.Write) << c.Name;
    EXPECT_EQ(end.ExitCode, 0) << c.Name;
    EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), host.ReadFile("program/bank.dat"), 0), expected)
        << c.Name;
    // Standard output and error are the caller's: the kit's notice goes to neither.
    EXPECT_EQ(host.ReadFile("log").find(kCarrierDropped), std::string::npos) << c.Name;
    EXPECT_FALSE(host.Exists("host/player.daX")) << c.Name;
  }
}

// Two nodes leave the bank at once on a bank.dat that holds neither record: node A (record 5)
// is held at its first write to bank.dat while node B (record 2) goes through its whole session.
// A's save must not write over B's record.
TEST(RunEndTest, TwoNodesSavingPastTheEndOfBankDatKeepEachOthersRecords) {
  HostFixture host;
  InstallBinary(host.ProgramDir());
  const std::string players = PlayerFileOf(RichPlayers(6));
  host.WriteFile("host/player.dat", players);
  const std::string keys =
      "y "
      "u"
      "dh10\rk"
      "df3\rk"
      "lk"
      "gk";
  SetUpNode(host, 1, 5, keys);
  SetUpNode(host, 2, 2, keys);
  const CallerRecords a = PredictSession(players, "", 5, keys);
  const CallerRecords b = PredictSession(players, "", 2, keys);

  int b_status = -1;
  const TracedEnd a_end =
      RunTraced({NodeCommand(host, 1), host.Root(), NodeKeysPath(host, 1), "", 60000},
                [&](pid_t pid, const SyscallEntry& call) {
                  if (b_status == -1 && WritesTo(pid, call, "/bank.dat")) {
                    ::waitpid(StartNode(host, 2), &b_status, 0);  // A waits here for all of B
                  }
                  return TraceAction::kGo;
                });
  ASSERT_NE(b_status, -1) << "node A never wrote bank.dat";
  EXPECT_EQ(a_end.ExitCode, 0);
  EXPECT_TRUE(WIFEXITED(b_status) && WEXITSTATUS(b_status) == 0);
  const std::string bank = host.ReadFile("program/bank.dat");
  EXPECT_EQ(bank.size(), 6 * kBankRecordSize);
  EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), bank, 5), a);
  EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), bank, 2), b) << "node A wrote over node B's record";
  for (const int nobody : {0, 1, 3, 4}) {
    EXPECT_EQ(RecordsAt(host.PlayerFileBytes(), bank, nobody), RecordsAt(players, "", nobody));
  }
}

}  // namespace
}  // namespace quill::testing
