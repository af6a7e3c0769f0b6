// quill-records, the sysop's look at player.dat, bank.dat and bank.jnl, run as a sysop runs it:
// on the default fixture, on short files, on files that do not fit each other and on hostile
// ones; and --new-game, which empties the bank and the journal after a backup copy.
#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>

#include "e2e_support.h"
#include "hostfiles/record_journal.h"
#include "testing/node_session.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

// The tests tell three exit codes apart: 0 when the files fit or the new game was made, 1 when the
// listing names problems, 2 for a file of the wrong kind or a wrong command line.
struct Result {
  int ExitCode;
  std::string Out, Err;
};

// Options go before the two directories, so a test passes only its options. The exit is awaited in
// a statement of its own before the output and the log are read, so both are complete.
Result RunRecords(const HostFixture& host, std::vector<std::string> args) {
  std::vector<std::string> argv = {QUILL_RECORDS};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(host.HostDir());
  argv.push_back(host.ProgramDir());
  PipedProgram program(argv, host.Root());
  const int exit_code = program.WaitExit();
  return {exit_code, program.Output(), program.Log()};
}

// Every file of the fixture's two directories and its bytes.
std::map<std::string, std::string> Files(const HostFixture& host) {
  // Keyed by "host/..." or "program/...", so comparing two of these maps shows a file added,
  // removed or renamed as well as changed bytes, whatever order readdir gives.
  std::map<std::string, std::string> files;
  for (const char* dir : {"host", "program"}) {
    DIR* d = ::opendir(host.Path(dir).c_str());
    while (const dirent* entry = ::readdir(d)) {
      const std::string name = std::string(dir) + "/" + entry->d_name;
      // Only regular files are read; this also passes over "." and "..".
      if (entry->d_type == DT_REG) files[name] = host.ReadFile(name);
    }
    ::closedir(d);
  }
  return files;
}

// Records are packed without gaps, so the position in the list is the player's index: the third
// record starts at byte 12.
std::string BankBytes(const std::vector<BankRecord>& records) {
  std::string bytes;
  for (const BankRecord& record : records) {
    const auto encoded = EncodeBankRecord(record);
    bytes.append(encoded.begin(), encoded.end());
  }
  return bytes;
}

// A journal whose slot `index` holds a save of that player from before to after.
std::string JournalWith(uint16_t index, const PlayerRecord& before, const PlayerRecord& after,
                        const BankRecord& bank_before, const BankRecord& bank_after) {
  JournalEntry entry;
  entry.PlayerIndex = index;
  entry.PlayerBefore = EncodePlayerRecord(before);
  entry.PlayerAfter = EncodePlayerRecord(after);
  entry.BankBefore = EncodeBankRecord(bank_before);
  entry.BankAfter = EncodeBankRecord(bank_after);
  const auto slot = EncodeJournalEntry(entry);
  // Zero bytes fill the slots before `index`, and the file ends with the slot itself. For index 1
  // that is one zeroed slot and then the entry.
  std::string journal(index * kJournalSlotSize, '\0');
  return journal.append(slot.begin(), slot.end());
}

// A process that holds record `index` of player.dat as a run of the module holds its caller's
// (a lock on the record's bytes) until it ends, and no lock file: as a run whose player.daX
// another node's run broke.
class RecordHolder {
 public:
  RecordHolder(const HostFixture& host, int index)
      : program_([path = host.Path("host/player.dat"), index] {
          SystemFiles files;
          const int fd = files.Open(path, O_RDWR | O_CLOEXEC, 0);
          if (fd < 0 || files.LockRange(fd, index * 236, 236) != 0) return 1;
          std::fputs("held\n", stdout);
          std::fflush(stdout);
          char byte;
          while (::read(STDIN_FILENO, &byte, 1) > 0) {
          }
          return 0;
        }) {
    if (!program_.WaitFor("held")) throw std::runtime_error("the record could not be held");
  }

 private:
  PipedProgram program_;
};

TEST(QuillRecordsTest, ListsEachPlayersMarketFieldsAndBankRecordAsTableAndJson) {
  HostFixture host;
  PlayerRecord rich = host.ReadPlayer(2);
  rich.Gold = 48000;
  rich.BankGold = 15000;
  rich.WeaponName = "Dragon\xEF\x1b[2J";  // a code page 437 byte and an escape sequence
  rich.ArmorName = "Plate \"Mail\"";
  rich.HasHorse = 1;
  rich.Kids = 2;
  host.WritePlayer(2, rich);
  host.WriteBankRecords({{1, 2, 3}, {0, 0, 0}, {12, 4, 90}});
  host.WriteFile("host/info.2", "2\r\n1\r\nx\r\nx\r\n3\r\nMirelle\r\n");
  const auto before = Files(host);

  const Result table = RunRecords(host, {});
  EXPECT_EQ(table.ExitCode, 0) << table.Out << table.Err;
  EXPECT_NE(table.Out.find("The files fit each other."), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("player.dat: 708 bytes, 3 records"), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("bank.dat: 18 bytes, 3 records"), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("    0  Tester "), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("    2  Mirelle                    48000       15000  "
                           "Dragon\\xEF\\x1B[2J"),
            std::string::npos)
      << table.Out;
  EXPECT_NE(table.Out.find("yes       2  |      12      4     90"), std::string::npos) << table.Out;
  EXPECT_EQ(table.Out.find('\x1b'), std::string::npos) << "a record's bytes reached the terminal";

  const Result json = RunRecords(host, {"--json"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_NE(
      json.Out.find("{\"index\": 2, \"name\": \"Mirelle\", \"gold\": 48000, \"bank_gold\": 15000, "
                    "\"weapon\": \"Dragon\\\\xEF\\\\x1B[2J\", \"armour\": \"Plate \\\"Mail\\\"\", "
                    "\"horse\": true, \"kids\": 2, \"bank\": {\"forest_fights\": 12, "
                    "\"player_fights\": 4, \"hit_points\": 90}, \"in_market\": null}"),
      std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find("\"problems\": []"), std::string::npos) << json.Out;
  // Looking changes nothing and takes no lock.
  EXPECT_EQ(Files(host), before);
}

// Who is in the market now: the records that runs hold, with the nodes whose info.<N> names them.
TEST(QuillRecordsTest, ShowsTheRecordsThatRunsHoldNowWithTheirNodes) {
  HostFixture host;
  host.WriteBankRecords({{1, 2, 3}});
  host.WriteFile("host/info.2", "1\r\n1\r\nx\r\nx\r\n3\r\nMirelle\r\n");
  host.WriteFile("host/info.7", "1\r\n1\r\nx\r\nx\r\n3\r\nMirelle\r\n");
  const RecordHolder first(host, 1), second(host, 2);
  const auto before = Files(host);

  const Result table = RunRecords(host, {});
  EXPECT_EQ(table.ExitCode, 0) << table.Out << table.Err;
  const auto row = [&](const std::string& start) {
    const size_t at = table.Out.find("\n" + start);
    return at == std::string::npos
               ? ""
               : table.Out.substr(at + 1, table.Out.find('\n', at + 1) - at - 1);
  };
  EXPECT_TRUE(row("    0  Tester").ends_with("|       1      2      3")) << table.Out;
  EXPECT_TRUE(row("    1  Mirelle").ends_with("|    (no bank record)    nodes 2,7")) << table.Out;
  EXPECT_TRUE(row("    2  ").ends_with("|    (no bank record)    yes")) << table.Out;

  const Result json = RunRecords(host, {"--json"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
  for (const char* said : {"\"hit_points\": 3}, \"in_market\": null}",
                           "\"bank\": null, \"in_market\": {\"nodes\": [\"2\", \"7\"]}}",
                           "\"bank\": null, \"in_market\": {\"nodes\": []}}"}) {
    EXPECT_NE(json.Out.find(said), std::string::npos) << said << "\n" << json.Out;
  }
  EXPECT_EQ(Files(host), before);
}

TEST(QuillRecordsTest, NamesEveryWayTheFilesFailToFitEachOther) {
  PlayerRecord player = SamplePlayer(7);
  player.Gold = 500;
  PlayerRecord saved = player;
  saved.Gold = 100;
  const struct Case {
    const char* Name;
    std::function<void(HostFixture&)> Setup;
    std::vector<const char*> Said;  // each in the table's output
  } cases[] = {
      {"player.dat ends in a partial record",
       [](HostFixture& h) { h.WriteFile("host/player.dat", std::string(3 * 236 - 10, 'p')); },
       {"698 bytes: 2 records of 236 bytes and 226 bytes of a partial one"}},
      {"bank.dat ends in a partial record",
       [](HostFixture& h) { h.WriteFile("program/bank.dat", std::string(7, '\0')); },
       {"7 bytes: 1 records of 6 bytes and 1 bytes of a partial one"}},
      {"bank.dat reaches past player.dat",
       [](HostFixture& h) {
         h.WriteFile("program/bank.dat", BankBytes({{}, {}, {}, {}, {5, 0, 0}, {}}));
       },
       {"holds 3 records past player.dat's end (players 3 to 5), 1 of them not empty"}},
      {"an uncleared journal slot that the next run finishes",
       [&](HostFixture& h) {
         h.WritePlayer(1, player);
         h.WriteFile("program/bank.jnl", JournalWith(1, player, saved, {}, {0, 0, 40}));
       },
       {"slot 1 is not cleared", "the player's next run finishes it", "gold 500, bank gold",
        "gold 100, bank gold", "hit points 40"}},
      {"an uncleared journal slot that the host game has moved on from",
       [&](HostFixture& h) {
         h.WriteFile("program/bank.jnl", JournalWith(1, player, saved, {}, {0, 0, 40}));
       },
       {"slot 1 is not cleared", "the player's next run only clears it"}},
      {"a journal slot of a player player.dat does not hold",
       [&](HostFixture& h) {
         h.WriteFile("program/bank.jnl", JournalWith(9, player, saved, {}, {}));
       },
       {"slot 9 is not cleared", "player.dat no longer holds that record"}},
      {"info.3 names a record past the end",
       [](HostFixture& h) { h.WriteFile("host/info.3", "12\r\n"); },
       {"info.3 names player 12, past player.dat's end (3 records)"}},
      {"info.4 holds a word for the record",
       [](HostFixture& h) { h.WriteFile("host/info.4", "many\r\n"); },
       {"info.4 cannot be read as KELD writes it"}},
      {"no bank.dat",
       [](HostFixture& h) { h.Remove("program/bank.dat"); },
       {"bank.dat is not there"}},
      {"no player.dat",
       [](HostFixture& h) { h.Remove("host/player.dat"); },
       {"player.dat is not there"}},
  };
  for (const Case& c : cases) {
    HostFixture host;
    c.Setup(host);
    const Result result = RunRecords(host, {});
    EXPECT_EQ(result.ExitCode, 1) << c.Name << "\n" << result.Out << result.Err;
    for (const char* said : c.Said) {
      EXPECT_NE(result.Out.find(said), std::string::npos) << c.Name << ": " << said << "\n"
                                                          << result.Out;
    }
    EXPECT_EQ(result.Out.find("The files fit each other."), std::string::npos) << c.Name;
    const Result json = RunRecords(host, {"--json"});
    EXPECT_EQ(json.ExitCode, 1) << c.Name;
    EXPECT_NE(json.Out.find("\"problems\": [\n    \""), std::string::npos) << c.Name << json.Out;
  }
}

// A slot torn by a kill or a power loss while it was written is no save, and no run acts on it:
// a note, and the files still fit.
TEST(QuillRecordsTest, ATornJournalSlotIsANoteNotAProblem) {
  HostFixture host;
  std::string torn = "QJNL torn";  // the first bytes of a slot, the rest as cleared
  torn.resize(512, '\0');
  host.WriteFile("program/bank.jnl", std::string(512, '\0') + torn);
  const Result table = RunRecords(host, {});
  EXPECT_EQ(table.ExitCode, 0) << table.Out << table.Err;
  EXPECT_NE(table.Out.find("note: " + host.Path("program/bank.jnl") +
                           " slot 1 holds bytes that are no save"),
            std::string::npos)
      << table.Out;
  EXPECT_NE(table.Out.find("The files fit each other."), std::string::npos) << table.Out;
  const Result json = RunRecords(host, {"--json"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_NE(json.Out.find("\"notes\": [\n    \"" + host.Path("program/bank.jnl") + " slot 1"),
            std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find("\"problems\": []\n}"), std::string::npos) << json.Out;
}

TEST(QuillRecordsTest, RefusesWhatIsNoFileOfItsKindWithoutReadingIt) {
  for (const BadFile kind : kBadFiles) {
    // Each bound is 65536 records of the file's record size, as many as a 16-bit player index can
    // number: 393216 bytes for bank.dat.
    for (const auto& [file, bound] : {std::pair{"host/player.dat", size_t{65536 * 236}},
                                      std::pair{"program/bank.dat", size_t{65536 * 6}},
                                      std::pair{"program/bank.jnl", size_t{65536 * 512}}}) {
      HostFixture host;
      host.PlaceBadFile(file, kind, bound);
      const Result result = RunRecords(host, {});
      const std::string context = std::string(file) + " as " + BadFileName(kind);
      EXPECT_EQ(result.ExitCode, 2) << context << "\n" << result.Out << result.Err;
      // The refusal goes to standard output with the file's full path, so the sysop sees which of
      // the three files is meant.
      EXPECT_NE(result.Out.find(std::string("problem: ") + host.Path(file) + ": "),
                std::string::npos)
          << context << "\n"
          << result.Out;
    }
  }
}

TEST(QuillRecordsTest, NewGameEmptiesTheBankAndTheJournalAfterABackupCopy) {
  HostFixture host;
  const std::string bank = BankBytes({{1, 2, 3}, {4, 5, 6}});
  const std::string journal = JournalWith(1, SamplePlayer(1), SamplePlayer(2), {}, {});
  host.WriteFile("program/bank.dat", bank);
  host.WriteFile("program/bank.jnl", journal);
  // Left by a run that ended without visiting the bank: no run holds a record, so it is taken.
  host.WriteFile("program/bank.daX", "");
  const std::string players = host.PlayerFileBytes();

  const Result result = RunRecords(host, {"--new-game"});
  ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
  // Emptied, not removed: a missing bank.dat is itself a problem with exit code 1, which the plain
  // run further down would report.
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "");
  EXPECT_EQ(host.ReadFile("program/bank.jnl"), "");
  EXPECT_EQ(host.PlayerFileBytes(), players);
  EXPECT_FALSE(host.Exists("program/bank.daX"));
  EXPECT_FALSE(host.Exists("host/player.daX"));
  std::map<std::string, std::string> backups;
  for (const auto& [name, bytes] : Files(host)) {
    // "program/bank.dat" and "program/bank.jnl" are both 16 characters long, so the cut turns a
    // copy's name back into its original's. Two copies of one file would fall together here; the
    // count at the end tells them apart.
    if (name.find(".before-new-game-") != std::string::npos) backups[name.substr(0, 16)] = bytes;
  }
  EXPECT_EQ(backups, (std::map<std::string, std::string>{{"program/bank.dat", bank},
                                                         {"program/bank.jnl", journal}}));
  for (const char* name : {"bank.dat", "bank.jnl"}) {
    EXPECT_NE(result.Out.find(host.Path(std::string("program/") + name) + " copied to "),
              std::string::npos)
        << result.Out;
  }
  // And the files fit each other again.
  EXPECT_EQ(RunRecords(host, {}).ExitCode, 0);

  // A second new game keeps the first one's copies.
  ASSERT_EQ(RunRecords(host, {"--new-game"}).ExitCode, 0);
  size_t copies = 0;
  for (const auto& [name, bytes] : Files(host)) {
    copies += name.find(".before-new-game-") != std::string::npos ? 1 : 0;
  }
  // Two files copied by each of two runs. The second run copies the files although they are
  // already empty, and under new names.
  EXPECT_EQ(copies, 4u);
}

// A link planted under the name a copy would take, to another's file or to nowhere, is never
// written through: the copy goes under a name where nothing is.
TEST(QuillRecordsTest, NewGameNeverWritesACopyThroughALink) {
  for (const PlantedLink kind : kPlantedLinks) {
    HostFixture host;
    const std::string bank = BankBytes({{1, 2, 3}});
    host.WriteFile("program/bank.dat", bank);
    // Every name the next half minute's copy would take, in the time zone the tool is given.
    const std::time_t now = std::time(nullptr);
    for (std::time_t at = now - 1; at <= now + 30; ++at) {
      char stamp[32];
      std::tm utc{};
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", ::gmtime_r(&at, &utc));
      host.PlantLink(std::string("program/bank.dat.before-new-game-") + stamp, kind);
    }
    PipedProgram program({QUILL_RECORDS, "--new-game", host.HostDir(), host.ProgramDir()},
                         host.Root(), {}, {}, {"TZ=UTC"});
    ASSERT_EQ(program.WaitExit(), 0) << PlantedLinkName(kind) << program.Log();
    EXPECT_TRUE(host.PlantedTargetsUntouched()) << PlantedLinkName(kind);
    EXPECT_EQ(host.ReadFile("program/bank.dat"), "") << PlantedLinkName(kind);
    const size_t copied = program.Output().find(" copied to ");
    ASSERT_NE(copied, std::string::npos) << program.Output();
    const std::string copy =
        program.Output().substr(copied + 11, program.Output().find(" and emptied") - copied - 11);
    EXPECT_TRUE(copy.ends_with("-2")) << copy;
    EXPECT_EQ(host.ReadFile(copy.substr(host.Root().size() + 1)), bank) << PlantedLinkName(kind);
  }
}

// While a run of the game is on, or may be, the bank stays as it is and no lock is broken: a
// record a run holds, or either lock file, is named and ends the tool with exit code 1.
TEST(QuillRecordsTest, NewGameRefusesWhileARunIsOn) {
  const struct Case {
    const char* Name;
    const char* Lock;  // a lock file there, or nullptr
    int HeldRecord;    // a record a run holds, or -1
    std::string Said;  // on standard error, after the host's root
  } cases[] = {
      {"a run holds its record", nullptr, 1,
       "/host/player.dat: records 1 (Mirelle, node 2) held by a run in the market"},
      {"player.daX is there", "host/player.daX", -1,
       "/host/player.daX is there: a run or KELD on another node holds"},
      {"a run holds its record and bank.daX is there", "program/bank.daX", 1,
       "/program/bank.daX is there: a run holds bank.dat"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    host.WriteFile("program/bank.dat", BankBytes({{1, 2, 3}, {4, 5, 6}}));
    host.WriteFile("host/info.2", "1\r\n1\r\nx\r\nx\r\n3\r\nMirelle\r\n");
    if (c.Lock) host.WriteFile(c.Lock, "");
    std::optional<RecordHolder> holder;
    if (c.HeldRecord >= 0) holder.emplace(host, c.HeldRecord);
    const auto before = Files(host);
    const Result result = RunRecords(host, {"--new-game"});
    EXPECT_EQ(result.ExitCode, 1) << c.Name << "\n" << result.Out << result.Err;
    EXPECT_NE(result.Err.find("a run of the game may be on, so nothing was changed"),
              std::string::npos)
        << c.Name << "\n"
        << result.Err;
    EXPECT_NE(result.Err.find(host.Root() + c.Said), std::string::npos) << c.Name << "\n"
                                                                        << result.Err;
    EXPECT_EQ(result.Out, "") << c.Name;
    EXPECT_EQ(Files(host), before) << c.Name;
  }
}

// A real run at the market square: the listing shows its caller in the market on its node, and
// a new game keeps the bank that the run may still write as it is.
TEST(QuillRecordsTest, ALiveRunIsInTheMarketAndKeepsTheBankFromANewGame) {
  HostFixture host;
  const std::string bank = BankBytes({{1, 2, 3}});
  host.WriteFile("program/bank.dat", bank);
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  WalkIntoTheSquare(term);
  const auto before = Files(host);
  const Result table = RunRecords(host, {});
  EXPECT_NE(table.Out.find("    0  Tester "), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("|       1      2      3  node 1\n    1  "), std::string::npos)
      << table.Out;
  const Result json = RunRecords(host, {"--json"});
  EXPECT_NE(json.Out.find("\"hit_points\": 3}, \"in_market\": {\"nodes\": [\"1\"]}}"),
            std::string::npos)
      << json.Out;

  const Result result = RunRecords(host, {"--new-game"});
  EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
  for (const std::string& said :
       {host.Path("host/player.dat") + ": records 0 (Tester, node 1) held by a run in the market",
        host.Path("host/player.daX") + " is there"}) {
    EXPECT_NE(result.Err.find(said), std::string::npos) << said << "\n" << result.Err;
  }
  EXPECT_EQ(Files(host), before);
  term.Send("g");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
  term.Send(" ");
  EXPECT_EQ(term.WaitExit(), 0) << term.ScreenText();
  EXPECT_EQ(host.ReadFile("program/bank.dat"), bank);
}

// While --new-game empties the bank, all of player.dat is held: a run that starts then (held at
// the emptying of bank.dat) is turned away as one of a player already in the market, and writes
// nothing.
TEST(QuillRecordsTest, NoRunStartsWhileNewGameEmptiesTheBank) {
  HostFixture host;
  host.WriteFile("program/bank.dat", BankBytes({{1, 2, 3}}));
  const std::string players = host.PlayerFileBytes();
  const std::string quillaby = InstallBinary(host.ProgramDir());
  bool met = false;
  int run_exit = -1;
  std::string screen;
  TracedRun new_game;
  new_game.Argv = {QUILL_RECORDS, "--new-game", host.HostDir(), host.ProgramDir()};
  new_game.Cwd = host.Root();
  new_game.InputPath = "/dev/null";
  const TracedEnd end = RunTraced(new_game, [&](pid_t pid, const SyscallEntry& call) {
    if (!met && call.Number == SYS_ftruncate &&
        PathOfDescriptor(pid, static_cast<int64_t>(call.Args[0])).ends_with("/bank.dat")) {
      met = true;
      PtyTerminal term({quillaby, "1", host.HostDir()}, host.Root());
      term.WaitFor(kAlreadyInTheMarket);
      run_exit = term.WaitExit();
      screen = term.ScreenText();
    }
    return TraceAction::kGo;
  });
  ASSERT_TRUE(met);
  EXPECT_EQ(end.ExitCode, 0);
  EXPECT_NE(screen.find(kAlreadyInTheMarket), std::string::npos) << screen;
  EXPECT_EQ(run_exit, 0);
  EXPECT_EQ(host.PlayerFileBytes(), players);
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "");
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_FALSE(host.Exists("program/bank.daX"));
}

// Where /proc is hidden (a mount namespace that covers it), the tool named by its path finds its
// own directory from that path: --new-game empties the bank.dat beside it, and the one in the
// current directory, another's, stays as it was.
TEST(QuillRecordsTest, WithoutProcTheBankBesideTheToolIsTheOneEmptied) {
  if (::geteuid() != 0) GTEST_SKIP() << "hiding /proc in a mount namespace takes root";
  HostFixture host;
  const std::string bank = BankBytes({{1, 2, 3}});
  host.WriteFile("program/bank.dat", bank);
  host.WriteFile("bank.dat", bank);
  const std::string tool = InstallProgram(host.ProgramDir(), "quill-records");
  constexpr int kNoNamespace = 77;
  PipedProgram program([&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || ::chdir(host.Root().c_str()) != 0) {
      return kNoNamespace;
    }
    const std::string host_dir = host.HostDir();
    char* const argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("--new-game"),
                          const_cast<char*>(host_dir.c_str()), nullptr};
    ::execv(tool.c_str(), argv);
    return 127;
  });
  if (program.WaitExit() == kNoNamespace) GTEST_SKIP() << "no mount namespace to hide /proc in";
  // The files, not the exit code and the output: under the sanitizers the leak check, which
  // needs /proc, ends the tool before its output is flushed.
  EXPECT_EQ(host.ReadFile("bank.dat"), bank) << "the current directory's bank.dat" << program.Log();
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "") << program.Log();
}

// Three kinds of mistake: an unknown option, two options that exclude each other, and too many
// directories, since RunRecords adds its two to "a" and "b" and makes four.
TEST(QuillRecordsTest, AWrongCommandLineGetsTheUsage) {
  HostFixture host;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--jsn"}, {"--json", "--new-game"}, {"a", "b"}}) {
    const Result result = RunRecords(host, args);
    EXPECT_EQ(result.ExitCode, 2) << args[0];
    EXPECT_NE(result.Err.find("usage: quill-records"), std::string::npos) << args[0];
    // After a mistake the usage goes to standard error alone, so a script reading the output gets
    // nothing it could take for a listing.
    EXPECT_EQ(result.Out, "") << args[0];
  }
  // Started directly and not through RunRecords, as help has to work without directories. Here the
  // usage is the answer asked for, so it goes to standard output with exit code 0.
  PipedProgram help({QUILL_RECORDS, "--help"}, host.Root());
  EXPECT_EQ(help.WaitExit(), 0);
  EXPECT_NE(help.Output().find("usage: quill-records"), std::string::npos);
}

}  // namespace
}  // namespace quill::testing
