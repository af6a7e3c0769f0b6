// A visit to the bank with the power cut after each file operation in turn, and the next start
// on what the disk kept: the caller's holdings, in hand and in the bank, are as they were before
// the visit or as the visit left them, never a mix of the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <string_view>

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

// The default host's files with the caller's forest fights in the bank, all of them durable.
PowerCutFiles Disk() {
  testing::HostFixture host;
  host.WriteBankRecords({{kBefore.BankForestFights, 0, kBefore.BankHitPoints}});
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

// Door mode for node 1 on the files, on a scripted door and a clock whose waits take no time.
int Play(PowerCutFiles& files, std::string_view keys) {
  testing::FakeClock clock;
  Console console;
  Env env(clock, files, &console);
  testing::ScriptedDoor door(keys);
  env.Door = &door;
  Kit kit(env);
  Run run(env);
  run.ProgramDir = kProgramDir;
  // The cut runs' run-time error reports, on the console and standard error.
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunProgram(
      [&](ExitProcedures& exits) { DoorMode(run, kit, exits, "1", std::string(kHostDir)); });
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

}  // namespace
}  // namespace quill
