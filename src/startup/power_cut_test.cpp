// A visit to the bank with the power cut after each file operation in turn, and the next start
// on what the disk kept: the caller's holdings, in hand and in the bank, are as they were before
// the visit or as the visit left them, never a mix of the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_end.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"
#include "hostfiles/run.h"
#include "startup/startup.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"
#include "testing/power_cut_files.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::PowerCutFiles;

// The host game's directory and the program's, in memory.
constexpr std::string_view kHostDir = "/power-cut/host/";
constexpr std::string_view kProgramDir = "/power-cut/program";

// The visit: into the bank, 15 hit points deposited, 4 forest fights withdrawn, out of the bank
// (where both records are saved together) and out of the market.
constexpr std::string_view kVisit =
    "yku"
    "dh15\rk"
    "wf4\rk"
    "lkgk";
// The next start: the entrance refused, so that the run does nothing but start and end.
constexpr std::string_view kNextStart = "n ";

struct Holdings {
  int16_t HitPoints, BankHitPoints, ForestFights, BankForestFights;
  bool operator==(const Holdings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
  return out << "{hp " << h.HitPoints << "/" << h.BankHitPoints << ", ff " << h.ForestFights << "/"
             << h.BankForestFights << "}";
}

constexpr Holdings kBefore{40, 0, 10, 6};
constexpr Holdings kAfter{25, 15, 14, 2};

// A host's files on the disk, all of them durable.
PowerCutFiles DiskOf(const testing::HostFixture& host) {
  PowerCutFiles disk({std::string(kHostDir.substr(0, kHostDir.size() - 1)),
                      std::string(kProgramDir), "/power-cut"});
  for (const char* name : {"player.dat", "info.1", "node1.dat", "lognow.txt"}) {
    disk.Put(std::string(kHostDir) + name, host.ReadFile(std::string("host/") + name));
  }
  for (const char* name : {"bank.dat", "names.txt"}) {
    disk.Put(std::string(kProgramDir) + "/" + name, host.ReadFile(std::string("program/") + name));
  }
  return disk;
}

// The default host's files with the caller's forest fights in the bank.
PowerCutFiles Disk() {
  testing::HostFixture host;
  host.WriteBankRecords({{kBefore.BankForestFights, 0, kBefore.BankHitPoints}});
  return DiskOf(host);
}

// Door mode for node 1 on the files, on a scripted door and a clock whose waits take no time.
int Play(PowerCutFiles& files, std::string_view keys) {
  testing::FakeClock clock;
  Env env(clock, files);
  Console console(env);
  testing::ScriptedDoor door(keys);
  Kit kit(console, door);
  Run run(env);
  run.ProgramDir = kProgramDir;
  // The cut runs' run-time error reports, on the console and standard error.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunProgram(
      [&](ExitProcedures& exits) { return DoorMode(run, kit, exits, "1", std::string(kHostDir)); });
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  return code;
}

Holdings Stored(const PowerCutFiles& files) {
  const std::string players = files.Content(std::string(kHostDir) + "player.dat").value_or("");
  std::array<uint8_t, kPlayerRecordSize> player_bytes{};
  std::copy_n(players.begin(), std::min(players.size(), player_bytes.size()), player_bytes.begin());
  std::string bank = files.Content(std::string(kProgramDir) + "/bank.dat").value_or("");
  std::array<uint8_t, kBankRecordSize> bank_bytes{};  // past the end: zeros
  std::copy_n(bank.begin(), std::min(bank.size(), bank_bytes.size()), bank_bytes.begin());
  const PlayerRecord player = DecodePlayerRecord(player_bytes);
  const BankRecord banked = DecodeBankRecord(bank_bytes);
  return {player.HitPoints, banked.BankHitPoints, player.ForestFights, banked.BankForestFights};
}

TEST(PowerCutTest, AfterACutAtAnyStepOfAVisitTheNextStartFindsTheHoldingsBeforeOrAfterIt) {
  PowerCutFiles whole = Disk();
  ASSERT_EQ(Stored(whole), kBefore);
  ASSERT_EQ(Play(whole, kVisit), 0);
  ASSERT_EQ(Stored(whole), kAfter) << "the visit without a cut";
  const int steps = whole.Steps();

  int before = 0, after = 0;
  for (int cut = 0; cut < steps; ++cut) {
    PowerCutFiles disk = Disk();
    disk.CutAfter(cut);
    Play(disk, kVisit);
    ASSERT_TRUE(disk.Cut()) << "cut after " << cut << " of " << steps << " steps";
    const auto next = disk.Survivors();
    EXPECT_EQ(Play(*next, kNextStart), 0) << "cut after " << cut << " steps";
    const Holdings found = Stored(*next);
    EXPECT_TRUE(found == kBefore || found == kAfter)
        << "cut after " << cut << " of " << steps << " steps: " << found;
    before += found == kBefore;
    after += found == kAfter;
  }
  // The cuts fall on both sides of the save.
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
}

// The journal's entry for the caller (player 0), as the disk kept it.
bool JournalHoldsAnEntry(const PowerCutFiles& files) {
  const std::string journal = files.Content(std::string(kProgramDir) + "/bank.jnl").value_or("");
  return journal.starts_with("QJNL");
}

// The next start finishes a save the cut left in the journal; the power may go during that too,
// and the start after it finds the holdings whole all the same.
TEST(PowerCutTest, ACutWhileTheNextStartFinishesTheSaveLeavesItWholeForTheStartAfter) {
  PowerCutFiles whole = Disk();
  ASSERT_EQ(Play(whole, kVisit), 0);
  const int steps = whole.Steps();

  int entries = 0;
  for (int cut = 0; cut < steps; ++cut) {
    PowerCutFiles disk = Disk();
    disk.CutAfter(cut);
    Play(disk, kVisit);
    const auto left = disk.Survivors();
    if (!JournalHoldsAnEntry(*left)) continue;
    ++entries;
    const auto uncut = left->Survivors();
    Play(*uncut, kNextStart);
    for (int next_cut = 0; next_cut < uncut->Steps(); ++next_cut) {
      const auto next = left->Survivors();
      next->CutAfter(next_cut);
      Play(*next, kNextStart);
      const auto after_that = next->Survivors();
      EXPECT_EQ(Play(*after_that, kNextStart), 0);
      const Holdings found = Stored(*after_that);
      EXPECT_TRUE(found == kBefore || found == kAfter)
          << "cut after " << cut << " steps of the visit and " << next_cut
          << " of the next start: " << found;
    }
  }
  EXPECT_GT(entries, 0) << "no cut left an entry in the journal";
}

constexpr std::string_view kPlayerFile = "/power-cut/host/player.dat";
constexpr std::string_view kBankFile = "/power-cut/program/bank.dat";
constexpr std::string_view kJournalFile = "/power-cut/program/bank.jnl";

// The caller's two records as the files hold them.
std::string RecordsOf(const PowerCutFiles& files, int index) {
  const std::string players = files.Content(std::string(kPlayerFile)).value_or("");
  std::string bank = files.Content(std::string(kBankFile)).value_or("");
  bank.resize(std::max(bank.size(), (index + 1) * kBankRecordSize), '\0');
  return players.substr(index * kPlayerRecordSize, kPlayerRecordSize) +
         bank.substr(index * kBankRecordSize, kBankRecordSize);
}

// Every way the cut can have torn the unsynced writes of the record files and the journal: each
// unsynced sector new or old.
std::vector<std::map<std::string, std::set<size_t>>> Tears(const PowerCutFiles& disk) {
  std::vector<std::pair<std::string, size_t>> sectors;
  for (const std::string_view file : {kPlayerFile, kBankFile, kJournalFile}) {
    for (const size_t sector : disk.UnsyncedSectors(std::string(file)))
      sectors.emplace_back(file, sector);
  }
  std::vector<std::map<std::string, std::set<size_t>>> tears;
  for (uint32_t chosen = 0; chosen < (1u << sectors.size()); ++chosen) {
    auto& tear = tears.emplace_back();
    for (size_t i = 0; i < sectors.size(); ++i) {
      if (chosen & (1u << i)) tear[sectors[i].first].insert(sectors[i].second);
    }
  }
  return tears;
}

// A session played with the power cut after each of its steps, every tear of the unsynced
// sectors tried, and the next start on what came back: the caller's records must be in one of
// the session's whole states, and never older than what the disk already held whole at the cut
// (a save that reached the disk is never undone).
void ExpectEveryCutWhole(const testing::HostFixture& host, int index, std::string_view keys,
                         const std::vector<std::string>& states) {
  PowerCutFiles whole = DiskOf(host);
  ASSERT_EQ(Play(whole, keys), 0);
  ASSERT_EQ(RecordsOf(whole, index), states.back()) << "the session without a cut";
  int torn = 0;
  for (int cut = 0; cut < whole.Steps(); ++cut) {
    PowerCutFiles disk = DiskOf(host);
    disk.CutAfter(cut);
    Play(disk, keys);
    const auto durable =
        std::find(states.begin(), states.end(), RecordsOf(*disk.Survivors(), index));
    for (const auto& tear : Tears(disk)) {
      torn += !tear.empty();
      const auto next = disk.Survivors(tear);
      EXPECT_EQ(Play(*next, kNextStart), 0) << "cut after " << cut << " steps";
      const auto found = std::find(states.begin(), states.end(), RecordsOf(*next, index));
      EXPECT_NE(found, states.end()) << "cut after " << cut << " steps: a mix";
      if (durable != states.end()) {
        EXPECT_GE(found, durable) << "cut after " << cut << " steps: a save on the disk undone";
      }
    }
  }
  EXPECT_GT(torn, 0) << "no cut left a write to tear";
}

// The end's save of a record that straddles a 4 KiB page (record 17 of player.dat starts at byte
// 4012): a hamburger sets the hit points (byte 4084, the first page) and is paid for in gold
// (bytes 4121 to 4124, the second). Torn at the page at any cut, the record comes back before the
// meal or after it, never the one without the other.
TEST(PowerCutTest, TheEndsSaveOfARecordAcrossAPageIsNeverAMix) {
  constexpr int kCaller = 17;
  testing::HostFixture host;
  std::vector<PlayerRecord> players;
  for (uint32_t i = 0; i < 20; ++i) players.push_back(testing::SamplePlayer(i));
  host.WritePlayers(players);
  host.WriteNodeInfo(kCaller, "Straddler");
  const std::string keys = "y ekbanyklkgk";
  const std::string before = RecordsOf(DiskOf(host), kCaller);
  PowerCutFiles played = DiskOf(host);
  Play(played, keys);
  ExpectEveryCutWhole(host, kCaller, keys, {before, RecordsOf(played, kCaller)});
}

// A bank visit, then the end's save of a purchase whose record is made of bytes of the visit's
// before and after records only (gold withdrawn and spent again on a meal that tops up the hit
// points the visit deposited): a cut at any step, the cleared slot's bytes torn back or not,
// never makes the next start take the synced end's save for the visit's and undo the meal.
TEST(PowerCutTest, AClearedSlotNeverUndoesALaterSave) {
  testing::HostFixture host;
  PlayerRecord caller = testing::SamplePlayer(0);
  caller.HitPoints = caller.MaxHitPoints;
  caller.BankGold = 60;  // a hamburger at level 3
  caller.Raw = EncodePlayerRecord(caller);
  host.WritePlayers({caller, testing::SamplePlayer(1)});
  const std::string to_bank_leave = "y udh5\rkwg60\rklk";
  const std::string keys = to_bank_leave + "ekbanyklkgk";
  std::vector<std::string> states = {RecordsOf(DiskOf(host), 0)};
  for (const std::string& played_keys : {to_bank_leave + "gk", keys}) {
    PowerCutFiles played = DiskOf(host);
    Play(played, played_keys);
    states.push_back(RecordsOf(played, 0));
  }
  const PlayerRecord end = DecodePlayerRecord(
      *reinterpret_cast<const std::array<uint8_t, kPlayerRecordSize>*>(states[2].data()));
  ASSERT_EQ(end.Gold, caller.Gold) << "the meal paid with what was withdrawn";
  ASSERT_EQ(end.HitPoints, caller.HitPoints) << "the meal tops up what was deposited";
  ASSERT_NE(states[1], states[2]);
  ExpectEveryCutWhole(host, 0, keys, states);
}

// A cleared slot stays cleared whatever writes the record after the save: after a bank visit
// (the run's last save), KELD on another node writes the caller's record back as it read it
// before the visit and syncs it; a cut then, and the next start leaves that record as KELD wrote
// it. Were the clearing not synced, the slot would come back whole, the next start would take
// KELD's record for the visit's save cut short and write the visit's after state over it.
TEST(PowerCutTest, AClearedSlotNeverComesBackUnderALaterWriteOfTheHostGame) {
  PowerCutFiles played = Disk();
  const std::string players = played.Content(std::string(kPlayerFile)).value_or("");
  ASSERT_EQ(Play(played, kVisit), 0);
  ASSERT_EQ(Stored(played), kAfter);
  const auto disk = played.Survivors();
  disk->Put(std::string(kPlayerFile), players);
  EXPECT_EQ(Play(*disk, kNextStart), 0);
  EXPECT_TRUE(disk->Content(std::string(kPlayerFile)) == players) << "KELD's record written over";
  EXPECT_EQ(Stored(*disk), (Holdings{kBefore.HitPoints, kAfter.BankHitPoints, kBefore.ForestFights,
                                     kAfter.BankForestFights}));
}

}  // namespace
}  // namespace quill
