#include "hostfiles/record_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/run.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::HostFixture;

// A disk that fails in the middle of a write: armed with a size, the next write of that many
// bytes writes only half of them and the write after it fails with EIO. Unarmed, the system's.
struct TearingFiles final : SystemFiles {
  ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) override {
    if (fd == JournalFd && Fail == Step::kJournalWrite) return Fails(ENOSPC);
    if (FailNext) {
      FailNext = KeepFailing;
      errno = EIO;
      return -1;
    }
    if (TearSize != 0 && size == TearSize) {
      TearSize = 0;
      FailNext = true;
      return SystemFiles::WriteAt(fd, data, size / 2, offset);
    }
    return SystemFiles::WriteAt(fd, data, size, offset);
  }
  // The journal's operations and the directory's: with the step set, that step fails with the
  // error (EMFILE for the directory's open, as a low RLIMIT_NOFILE gives), and so does every
  // later one of the same kind while `Again` is set.
  int Open(const std::string& path, int flags, mode_t mode) override {
    if ((flags & O_DIRECTORY) && Fail == Step::kDirectoryOpen) return Fails(EMFILE);
    const int fd = SystemFiles::Open(path, flags, mode);
    if (fd >= 0 && path.ends_with("bank.jnl")) JournalFd = fd;
    if (fd >= 0 && (flags & O_DIRECTORY)) DirectoryFd = fd;
    return fd;
  }
  int Sync(int fd) override {
    ++Syncs;
    if ((fd == JournalFd && Fail == Step::kJournalSync) ||
        (fd == DirectoryFd && Fail == Step::kDirectorySync)) {
      return Fails(EIO);
    }
    return SystemFiles::Sync(fd);
  }
  // As a bind mount shows another name of a file: one link.
  int Stat(int fd, struct stat* info) override {
    const int result = SystemFiles::Stat(fd, info);
    if (OneLink) info->st_nlink = 1;
    return result;
  }
  using SystemFiles::Stat;
  enum class Step { kNone, kJournalWrite, kJournalSync, kDirectoryOpen, kDirectorySync };
  int Fails(int error) {
    if (!Again) Fail = Step::kNone;
    errno = error;
    return -1;
  }

  size_t TearSize = 0;
  bool FailNext = false;
  bool KeepFailing = false;  // after a torn write, every write fails
  Step Fail = Step::kNone;
  bool Again = false;
  int JournalFd = -1, DirectoryFd = -1;
  bool OneLink = false;
  int Syncs = 0;
};

std::string Text(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Bytes(const BankRecord& record) { return Text(EncodeBankRecord(record)); }

JournalEntry SampleEntry() {
  JournalEntry entry;
  entry.PlayerIndex = 513;
  for (size_t i = 0; i < kPlayerRecordSize; ++i) {
    entry.PlayerBefore[i] = static_cast<uint8_t>(i);
    entry.PlayerAfter[i] = static_cast<uint8_t>(255 - i);
  }
  entry.BankBefore = EncodeBankRecord({1, 2, 3});
  entry.BankAfter = EncodeBankRecord({4, 5, 6});
  return entry;
}

TEST(JournalEntryTest, TheChecksumIsTheStandardCrc32) {
  const std::string_view check = "123456789";
  EXPECT_EQ(Crc32(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())),
            0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

TEST(JournalEntryTest, TheSlotLayoutByHand) {
  const JournalEntry entry = SampleEntry();
  const auto slot = EncodeJournalEntry(entry);
  EXPECT_EQ(Text(std::span(slot).first(8)), std::string("QJNL\x01\x02\0\0", 8));
  EXPECT_EQ(Text(std::span(slot).subspan(8, 236)), Text(entry.PlayerBefore));
  EXPECT_EQ(Text(std::span(slot).subspan(244, 236)), Text(entry.PlayerAfter));
  EXPECT_EQ(Text(std::span(slot).subspan(480, 6)), Bytes({1, 2, 3}));
  EXPECT_EQ(Text(std::span(slot).subspan(486, 6)), Bytes({4, 5, 6}));
  const uint32_t crc = Crc32(std::span(slot).first(492));
  EXPECT_EQ(Text(std::span(slot).subspan(492, 4)),
            std::string({static_cast<char>(crc), static_cast<char>(crc >> 8),
                         static_cast<char>(crc >> 16), static_cast<char>(crc >> 24)}));
  EXPECT_EQ(Text(std::span(slot).subspan(496)), std::string(16, '\0'));

  const std::optional<JournalEntry> decoded = DecodeJournalEntry(slot, 513);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->PlayerBefore, entry.PlayerBefore);
  EXPECT_EQ(decoded->PlayerAfter, entry.PlayerAfter);
  EXPECT_EQ(decoded->BankBefore, entry.BankBefore);
  EXPECT_EQ(decoded->BankAfter, entry.BankAfter);
  EXPECT_FALSE(DecodeJournalEntry(slot, 512).has_value()) << "another player's slot";
  EXPECT_TRUE(decoded->HasBank) << "a slot of flags 0, as every slot before the flags";
}

// The end's save of the player record alone: flags bit 0, the bank's states zero.
TEST(JournalEntryTest, AnEntryWithoutABankRecordByHand) {
  JournalEntry entry = SampleEntry();
  entry.HasBank = false;
  entry.BankBefore = entry.BankAfter = {};
  auto slot = EncodeJournalEntry(entry);
  EXPECT_EQ(Text(std::span(slot).first(8)), std::string("QJNL\x01\x02\x01\0", 8));
  EXPECT_EQ(Text(std::span(slot).subspan(480, 12)), std::string(12, '\0'));
  const std::optional<JournalEntry> decoded = DecodeJournalEntry(slot, 513);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->HasBank);
  EXPECT_EQ(decoded->PlayerAfter, entry.PlayerAfter);
  // A flag this module never writes, with a checksum that fits: no entry of its.
  for (const uint8_t flags : {0x02, 0x80}) {
    slot[6] = flags;
    const uint32_t crc = Crc32(std::span(slot).first(492));
    for (int i = 0; i < 4; ++i) slot[492 + i] = static_cast<uint8_t>(crc >> (8 * i));
    EXPECT_FALSE(DecodeJournalEntry(slot, 513).has_value()) << int{flags};
  }
}

// A slot torn by a kill while it was written (the first n bytes new, the rest as cleared), or
// damaged in any one byte, is no entry.
TEST(JournalEntryTest, ATornOrDamagedSlotIsNoEntry) {
  const auto slot = EncodeJournalEntry(SampleEntry());
  for (size_t written = 0; written < 496; ++written) {
    std::array<uint8_t, kJournalSlotSize> torn{};
    std::copy_n(slot.begin(), written, torn.begin());
    EXPECT_FALSE(DecodeJournalEntry(torn, 513).has_value()) << written << " bytes written";
  }
  for (size_t at = 0; at < 496; ++at) {
    auto damaged = slot;
    damaged[at] ^= 0x10;
    EXPECT_FALSE(DecodeJournalEntry(damaged, 513).has_value()) << "byte " << at;
  }
}

TEST(JournalRepairTest, EachFileGoesToItsAfterStateUnlessARecordWasRewrittenSince) {
  const JournalEntry e = SampleEntry();
  PlayerBytes torn_player = e.PlayerBefore;
  std::copy_n(e.PlayerAfter.begin(), 100, torn_player.begin());
  BankBytes torn_bank = e.BankBefore;
  std::copy_n(e.BankAfter.begin(), 3, torn_bank.begin());
  PlayerBytes rewritten_player = e.PlayerAfter;
  rewritten_player[72] = 0x77;  // the host game changed the hit points since
  BankBytes other_bank = EncodeBankRecord({9, 9, 9});
  const struct {
    const char* Name;
    PlayerBytes Player;
    BankBytes Bank;
    bool PlayerWritten, BankWritten;
  } cases[] = {
      {"killed before either write", e.PlayerBefore, e.BankBefore, true, true},
      {"killed between the two writes", e.PlayerBefore, e.BankAfter, true, false},
      {"bank.dat lost by a power loss", e.PlayerAfter, e.BankBefore, false, true},
      {"killed before the journal was cleared", e.PlayerAfter, e.BankAfter, false, false},
      {"player.dat torn by a power loss", torn_player, e.BankBefore, true, true},
      {"bank.dat torn by a power loss", e.PlayerAfter, torn_bank, false, true},
      {"the host game rewrote the player record", rewritten_player, e.BankBefore, false, false},
      {"a bank record in neither state", e.PlayerBefore, other_bank, false, false},
  };
  JournalEntry alone = e;
  alone.HasBank = false;
  // Without a bank record, bank.dat is never looked at nor written.
  EXPECT_FALSE(RepairFor(alone, e.PlayerBefore, other_bank).Bank.has_value());
  EXPECT_EQ(RepairFor(alone, torn_player, other_bank).Player, e.PlayerAfter);
  EXPECT_FALSE(RepairFor(alone, rewritten_player, e.BankBefore).Player.has_value());
  for (const auto& c : cases) {
    const JournalRepair repair = RepairFor(e, c.Player, c.Bank);
    EXPECT_EQ(repair.Player.has_value(), c.PlayerWritten) << c.Name;
    EXPECT_EQ(repair.Bank.has_value(), c.BankWritten) << c.Name;
    if (repair.Player) {
      EXPECT_EQ(*repair.Player, e.PlayerAfter) << c.Name;
    }
    if (repair.Bank) {
      EXPECT_EQ(*repair.Bank, e.BankAfter) << c.Name;
    }
  }
}

// The caller of record `index` with the default host's players; no lock is there, so no wait.
class SaveTest : public ::testing::Test {
 protected:
  void Load(uint16_t index) {
    run_.HostDir = host_.HostDir();
    run_.ProgramDir = host_.ProgramDir();
    run_.PlayerIndex = index;
    ReleaseRecord(run_);
    ASSERT_EQ(HoldRecord(run_), RecordHold::kHeld);
    ReadPlayerRecord(run_);
    ReadBankRecord(run_);
  }
  // Thirty hit points from the caller to the bank, saved: the run's exit code.
  int SaveAChange() {
    run_.Player.HitPoints -= 30;
    run_.BankAccount.BankHitPoints += 30;
    return RunProgram([&](ExitProcedures&) { SaveRecords(run_, ConsoleNoteWriter(console_)); });
  }
  // The next run of the same player, as its start looks for a save left unfinished: true where
  // it finished one.
  bool NextRunFinishesASave() {
    quill::Run next{env_};
    next.HostDir = run_.HostDir;
    next.ProgramDir = run_.ProgramDir;
    next.PlayerIndex = run_.PlayerIndex;
    return FinishInterruptedSave(next);
  }
  // A save on a disk that tears the first write of tear_size bytes and fails every write after
  // it: the run's exit code.
  int SaveOnADiskThatFailsFromATornWrite(size_t tear_size,
                                         void (*save)(quill::Run&, const ConsoleLine&)) {
    files_.TearSize = tear_size;
    files_.KeepFailing = true;
    const int code = RunProgram([&](ExitProcedures&) { save(run_, ConsoleNoteWriter(console_)); });
    files_.KeepFailing = files_.FailNext = false;
    return code;
  }
  std::string BankFile() const { return host_.ReadFile("program/bank.dat"); }
  bool JournalClear() const {
    return !host_.Exists("program/bank.jnl") ||
           host_.ReadFile("program/bank.jnl").find_first_not_of('\0') == std::string::npos;
  }

  HostFixture host_;
  testing::FakeClock clock_;
  TearingFiles files_;
  Env env_{clock_, files_};
  Console console_{env_};
  quill::Run run_{env_};
};

TEST_F(SaveTest, BothRecordsAreWrittenEachAtItsOwnOffsetAndNothingElse) {
  const struct {
    const char* Name;
    std::string File;
    uint16_t Index;
    std::string Expected;
  } cases[] = {
      {"the middle of three", Bytes({1, 2, 3}) + Bytes({4, 5, 6}) + Bytes({7, 8, 9}), 1,
       Bytes({1, 2, 3}) + Bytes({5, 6, 7}) + Bytes({7, 8, 9})},
      {"empty file, first record", "", 0, Bytes({5, 6, 7})},
      {"empty file, third record: zeros before it", "", 2,
       std::string(12, '\0') + Bytes({5, 6, 7})},
      {"right after the end", Bytes({1, 2, 3}), 1, Bytes({1, 2, 3}) + Bytes({5, 6, 7})},
      {"a torn record before the caller's reads as zeros past its end",
       Bytes({1, 2, 3}) + "\x0A\x0B", 2,
       Bytes({1, 2, 3}) + std::string("\x0A\x0B\0\0\0\0", 6) + Bytes({5, 6, 7})},
      {"the caller's own torn record", Bytes({1, 2, 3}) + "\x0A\x0B", 1,
       Bytes({1, 2, 3}) + Bytes({5, 6, 7})},
  };
  for (const auto& c : cases) {
    host_.WriteFile("program/bank.dat", c.File);
    const std::string players = host_.PlayerFileBytes();
    Load(c.Index);
    run_.BankAccount = {5, 6, 7};
    run_.Player.Gold -= 10;
    const auto player_after = EncodePlayerRecord(run_.Player);
    SaveRecords(run_, ConsoleNoteWriter(console_));

    EXPECT_EQ(BankFile(), c.Expected) << c.Name;
    std::string expected_players = players;
    expected_players.replace(c.Index * kPlayerRecordSize, kPlayerRecordSize, Text(player_after));
    EXPECT_EQ(host_.PlayerFileBytes(), expected_players) << c.Name;
    EXPECT_EQ(run_.BankAccountOnDisk, run_.BankAccount) << c.Name;
    EXPECT_EQ(run_.Player.Raw, player_after) << c.Name;
    EXPECT_FALSE(run_.BankSaveUnfinished) << c.Name;
    EXPECT_TRUE(JournalClear()) << c.Name;
    EXPECT_FALSE(host_.Exists("program/bank.daX")) << c.Name << ": bank.dat's lock released";
    EXPECT_TRUE(host_.Exists("host/player.daX")) << c.Name << ": player.dat's lock kept";
    host_.Remove("host/player.daX");
  }
}

TEST_F(SaveTest, APlayerFileCutShortIsReadPastEndAndNothingIsWritten) {
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}));
  Load(2);
  host_.WriteFile("host/player.dat", host_.PlayerFileBytes().substr(0, 2 * kPlayerRecordSize));
  const std::string players = host_.PlayerFileBytes();
  run_.BankAccount = {5, 6, 7};
  const int code =
      RunProgram([&](ExitProcedures&) { SaveRecords(run_, ConsoleNoteWriter(console_)); });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(host_.PlayerFileBytes(), players);
  EXPECT_EQ(BankFile(), Bytes({1, 2, 3}));
  EXPECT_TRUE(JournalClear());
  EXPECT_TRUE(run_.BankSaveUnfinished);

  // The player record alone: the same.
  EXPECT_EQ(
      RunProgram([&](ExitProcedures&) { SavePlayerRecord(run_, ConsoleNoteWriter(console_)); }),
      100);
  EXPECT_EQ(host_.PlayerFileBytes(), players);
}

// A save whose write fails after part of a record: both files are put back as they were, the
// journal is cleared, and the player's record can still be saved alone.
TEST_F(SaveTest, AWriteThatFailsPartwayIsPutBack) {
  const struct {
    const char* Name;
    size_t TornWrite;
  } cases[] = {
      {"bank.dat's record torn", kBankRecordSize},
      {"player.dat's record torn", kPlayerRecordSize},
  };
  for (const auto& c : cases) {
    host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
    host_.Remove("host/player.daX");
    host_.Remove("program/bank.daX");
    Load(1);
    const std::string players = host_.PlayerFileBytes();
    run_.BankAccount = {7, 8, 9};
    run_.Player.HitPoints -= 7;
    files_.TearSize = c.TornWrite;
    const int code =
        RunProgram([&](ExitProcedures&) { SaveRecords(run_, ConsoleNoteWriter(console_)); });
    files_.TearSize = 0;
    files_.FailNext = false;
    EXPECT_NE(code, 0) << c.Name;
    EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({4, 5, 6})) << c.Name;
    EXPECT_EQ(host_.PlayerFileBytes(), players) << c.Name;
    EXPECT_TRUE(JournalClear()) << c.Name;
    EXPECT_FALSE(run_.RecordsInDoubt) << c.Name;
    EXPECT_TRUE(run_.BankSaveUnfinished) << c.Name;
  }
}

// A save interrupted at each point the journal knows of, finished by the next run.
TEST_F(SaveTest, TheNextRunFinishesAnInterruptedSave) {
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}));
  Load(1);
  JournalEntry entry;
  entry.PlayerIndex = 1;
  entry.PlayerBefore = run_.Player.Raw;
  PlayerRecord after = run_.Player;
  after.HitPoints -= 5;
  entry.PlayerAfter = EncodePlayerRecord(after);
  entry.BankBefore = EncodeBankRecord({});
  entry.BankAfter = EncodeBankRecord({0, 0, 5});
  PlayerRecord rewritten = run_.Player;
  rewritten.Experience += 1000;  // the host game played on with the record
  const std::string bank_before = Bytes({1, 2, 3});
  const std::string bank_after = Bytes({1, 2, 3}) + Bytes({0, 0, 5});
  const struct {
    const char* Name;
    PlayerBytes PlayerNow;
    std::string BankNow;
    PlayerBytes PlayerThen;
    std::string BankThen;
    bool Written;
  } cases[] = {
      {"neither written", entry.PlayerBefore, bank_before, entry.PlayerAfter, bank_after, true},
      {"bank.dat written", entry.PlayerBefore, bank_after, entry.PlayerAfter, bank_after, true},
      {"both written", entry.PlayerAfter, bank_after, entry.PlayerAfter, bank_after, false},
      {"the host game's record since", EncodePlayerRecord(rewritten), bank_before,
       EncodePlayerRecord(rewritten), bank_before, false},
  };
  for (const auto& c : cases) {
    host_.WritePlayer(1, DecodePlayerRecord(c.PlayerNow));
    host_.WriteFile("program/bank.dat", c.BankNow);
    const auto slot = EncodeJournalEntry(entry);
    host_.WriteFile("program/bank.jnl", std::string(kJournalSlotSize, '\0') + Text(slot));
    EXPECT_EQ(FinishInterruptedSave(run_), c.Written) << c.Name;
    EXPECT_EQ(Text(EncodePlayerRecord(host_.ReadPlayer(1))), Text(c.PlayerThen)) << c.Name;
    EXPECT_EQ(BankFile(), c.BankThen) << c.Name;
    EXPECT_TRUE(JournalClear()) << c.Name;
    EXPECT_FALSE(FinishInterruptedSave(run_)) << c.Name << ": once";
  }
  host_.Remove("program/bank.jnl");
  EXPECT_FALSE(FinishInterruptedSave(run_)) << "no journal";
}

// A save that fails at a step before either record is written (the journal's write or sync,
// the directory's, on the journal's creation) leaves no slot a later run would carry out: the
// records stay as they were, the next run finishes nothing, and the bank's amounts go back to
// the caller's hand. Also where the slot's clearing fails the same way.
TEST_F(SaveTest, ASaveThatFailsAtTheJournalLeavesNoSlotToCarryOut) {
  using Step = TearingFiles::Step;
  const struct {
    const char* Name;
    Step FailsAt;
    bool Again;  // the clearing of the slot meets the same failure
  } cases[] = {
      {"the journal's write", Step::kJournalWrite, false},
      {"the journal's write, and its clearing", Step::kJournalWrite, true},
      {"the journal's sync", Step::kJournalSync, false},
      {"the journal's sync, and its clearing's", Step::kJournalSync, true},
      {"the directory's open", Step::kDirectoryOpen, false},
      {"the directory's sync", Step::kDirectorySync, false},
  };
  for (const auto& c : cases) {
    host_.Remove("program/bank.jnl");  // created by the save: the directory is synced
    host_.Remove("host/player.daX");
    host_.Remove("program/bank.daX");
    host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
    run_.RecordsInDoubt = run_.BankSaveUnfinished = false;
    Load(1);
    const std::string players = host_.PlayerFileBytes();
    const int16_t hit_points = run_.Player.HitPoints;
    run_.Player.HitPoints -= 30;  // a deposit of 30 hit points
    run_.BankAccount.BankHitPoints += 30;
    files_.Fail = c.FailsAt;
    files_.Again = c.Again;
    const int code =
        RunProgram([&](ExitProcedures&) { SaveRecords(run_, ConsoleNoteWriter(console_)); });
    files_.Fail = Step::kNone;
    EXPECT_NE(code, 0) << c.Name;
    EXPECT_FALSE(run_.RecordsInDoubt) << c.Name;
    EXPECT_TRUE(run_.BankSaveUnfinished) << c.Name;
    EXPECT_EQ(host_.PlayerFileBytes(), players) << c.Name;
    EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({4, 5, 6})) << c.Name;
    EXPECT_TRUE(JournalClear()) << c.Name << ": the slot is an entry still";
    // The next run of the same player finds nothing to finish; the end puts the deposit back in
    // the caller's hand and saves the player record alone.
    EXPECT_FALSE(FinishInterruptedSave(run_)) << c.Name;
    EXPECT_EQ(host_.PlayerFileBytes(), players) << c.Name;
    run_.Player.HitPoints = hit_points;
    run_.BankAccount = run_.BankAccountOnDisk;
  }
}

// Where nothing can be put back (bank.dat's record torn, then every write fails), the slot
// stays, this run writes no record more, and the next run finishes the save: the caller's
// holdings are those after the visit, as the journal has them.
TEST_F(SaveTest, ASaveThatCannotBePutBackIsFinishedByTheNextRun) {
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
  Load(1);
  const int16_t hit_points = run_.Player.HitPoints;
  run_.Player.HitPoints -= 30;
  run_.BankAccount.BankHitPoints += 30;
  EXPECT_NE(SaveOnADiskThatFailsFromATornWrite(kBankRecordSize, SaveRecords), 0);
  EXPECT_TRUE(run_.RecordsInDoubt);
  EXPECT_FALSE(JournalClear()) << "the slot is for the next run";

  EXPECT_TRUE(NextRunFinishesASave());
  EXPECT_TRUE(JournalClear());
  EXPECT_EQ(host_.ReadPlayer(1).HitPoints, hit_points - 30);
  EXPECT_EQ(host_.ReadBankRecord(1).BankHitPoints, 6 + 30);
}

// The host game on another node rewrote the caller's record during the run (it follows only the
// lock files, and the run holds player.dat's only at its start and saves): the save writes the
// run's own records over it, the journal's before states being what the files held.
TEST_F(SaveTest, TheRunsOwnRecordsAreWrittenOverWhatTheHostGameWroteMeanwhile) {
  host_.WriteFile("program/bank.dat", Bytes({10, 20, 30}));
  Load(0);
  run_.Player.HitPoints -= 30, run_.BankAccount.BankHitPoints += 30;
  run_.Player.Gold -= 40;
  const auto after = EncodePlayerRecord(run_.Player);
  PlayerRecord host_game = host_.ReadPlayer(0);
  host_game.Experience += 1000, host_game.Gold += 5;
  host_game.Raw = EncodePlayerRecord(host_game);
  host_.WritePlayer(0, host_game);
  SaveRecords(run_, ConsoleNoteWriter(console_));
  EXPECT_EQ(Text(EncodePlayerRecord(host_.ReadPlayer(0))), Text(after));
  EXPECT_EQ(BankFile(), Bytes({10, 20, 60}));
  EXPECT_TRUE(JournalClear());

  // The end's save the same: a purchase after the bank, over another change of the host game's.
  host_.WritePlayer(0, host_game);
  run_.Player.Gold -= 7;
  SavePlayerRecord(run_, ConsoleNoteWriter(console_));
  EXPECT_EQ(host_.ReadPlayer(0).Gold, DecodePlayerRecord(after).Gold - 7);
  EXPECT_EQ(host_.ReadPlayer(0).Experience, DecodePlayerRecord(after).Experience);
  EXPECT_EQ(BankFile(), Bytes({10, 20, 60}));
  EXPECT_TRUE(JournalClear());
}

// The journal's before state is the record as player.dat holds it at the save, not as the run
// read it: here KELD rewrote it during the run, and the save dies with its player.dat write torn
// halfway (the half past it still KELD's) and not put back. The next run takes the torn record
// for the save's and finishes it, never leaving a mix of the run's record and KELD's.
TEST_F(SaveTest, ASaveCutShortOverWhatTheHostGameWroteMeanwhileIsFinished) {
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
  Load(1);
  run_.Player.HitPoints -= 6, run_.BankAccount.BankHitPoints += 6;
  const auto after = EncodePlayerRecord(run_.Player);
  PlayerRecord host_game = host_.ReadPlayer(1);
  ++host_game.Kids;  // in the half of the record that the torn write never reaches
  host_game.Raw = EncodePlayerRecord(host_game);
  host_.WritePlayer(1, host_game);
  EXPECT_NE(SaveOnADiskThatFailsFromATornWrite(kPlayerRecordSize, SaveRecords), 0);
  ASSERT_TRUE(run_.RecordsInDoubt);
  const std::string slot = host_.ReadFile("program/bank.jnl").substr(kJournalSlotSize);
  EXPECT_EQ(slot.substr(8, 236), Text(host_game.Raw));

  EXPECT_TRUE(NextRunFinishesASave());
  EXPECT_EQ(Text(EncodePlayerRecord(host_.ReadPlayer(1))), Text(after));
  EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({4, 5, 12}));
  EXPECT_TRUE(JournalClear());
}

// The end's save of the player record alone goes through the journal too: a save that dies after
// its slot (here a torn player.dat write that cannot be put back) leaves an entry without a bank
// record, which the next run finishes on player.dat alone, bank.dat untouched.
TEST_F(SaveTest, TheEndsSaveIsJournaledWithoutABankRecord) {
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
  Load(1);
  const auto before = run_.Player.Raw;
  run_.Player.HitPoints -= 9;  // a meal's worth
  run_.Player.Gold -= 180;
  ++run_.Player.Kids;  // in the half of the record that the torn write never reached
  const auto after = EncodePlayerRecord(run_.Player);
  EXPECT_NE(SaveOnADiskThatFailsFromATornWrite(kPlayerRecordSize, SavePlayerRecord), 0);
  EXPECT_TRUE(run_.RecordsInDoubt);
  const std::string slot = host_.ReadFile("program/bank.jnl").substr(kJournalSlotSize);
  EXPECT_EQ(slot.substr(0, 8), std::string("QJNL\x01\0\x01\0", 8));
  EXPECT_EQ(slot.substr(8, 236), Text(before));
  EXPECT_EQ(slot.substr(244, 236), Text(after));
  EXPECT_EQ(slot.substr(480, 12), std::string(12, '\0'));

  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({7, 7, 7}));
  EXPECT_TRUE(NextRunFinishesASave());
  EXPECT_EQ(Text(EncodePlayerRecord(host_.ReadPlayer(1))), Text(after));
  EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({7, 7, 7}));
  EXPECT_TRUE(JournalClear());
}

// What a planned end syncs: after a purchase, the slot, player.dat and the slot's clearing (and
// the directory where the journal is new); after nothing, nothing at all, the journal not made.
TEST_F(SaveTest, TheEndsSaveSyncsItsSlotItsRecordAndTheClearingOrNothing) {
  const struct {
    const char* Name;
    bool JournalThere;
    int16_t Spent;
    int Syncs;
  } cases[] = {
      {"a purchase", true, 25, 3},
      {"a purchase, the journal new", false, 25, 4},
      {"nothing changed", false, 0, 0},
  };
  for (const auto& c : cases) {
    host_.Remove("program/bank.jnl");
    host_.Remove("host/player.daX");
    if (c.JournalThere) host_.WriteFile("program/bank.jnl", "");
    Load(2);
    run_.Player.Gold -= c.Spent;
    const auto after = EncodePlayerRecord(run_.Player);
    files_.Syncs = 0;
    SavePlayerRecord(run_, ConsoleNoteWriter(console_));
    EXPECT_EQ(files_.Syncs, c.Syncs) << c.Name;
    EXPECT_EQ(Text(EncodePlayerRecord(host_.ReadPlayer(2))), Text(after)) << c.Name;
    EXPECT_EQ(host_.Exists("program/bank.jnl"), c.Syncs != 0 || c.JournalThere) << c.Name;
    EXPECT_TRUE(JournalClear()) << c.Name;
  }
}

// bank.jnl as another name of player.dat, a symbolic link or a hard link: the save is an I/O
// error before anything is written, and so is the next run's look for an unfinished save; every
// record of both files is as it was, byte for byte.
TEST_F(SaveTest, AJournalThatIsAnotherNameOfPlayerDatIsRefused) {
  const struct {
    const char* Name;
    bool Symbolic;
    bool OneLink;  // the count of names shows no other, as with a bind mount
    int Error;
  } cases[] = {{"a symbolic link", true, false, 3},
               {"a hard link", false, false, 5},
               {"another name with a count of one", false, true, 5}};
  for (const auto& c : cases) {
    host_.Remove("program/bank.jnl");
    host_.Remove("host/player.daX");
    host_.Remove("program/bank.daX");
    host_.WritePlayers(
        {testing::SamplePlayer(1), testing::SamplePlayer(2), testing::SamplePlayer(3)});
    host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
    const std::string target = host_.Path("host/player.dat");
    const std::string journal = host_.Path("program/bank.jnl");
    ASSERT_EQ(c.Symbolic ? ::symlink(target.c_str(), journal.c_str())
                         : ::link(target.c_str(), journal.c_str()),
              0)
        << c.Name;
    files_.OneLink = c.OneLink;
    Load(1);
    const std::string players = host_.PlayerFileBytes();
    EXPECT_EQ(SaveAChange(), c.Error) << c.Name;
    EXPECT_TRUE(host_.PlayerFileBytes() == players) << c.Name << ": player.dat written";
    EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({4, 5, 6})) << c.Name;
    EXPECT_FALSE(run_.RecordsInDoubt) << c.Name;

    // An entry that player.dat happens to hold where the caller's slot would be is no journal's:
    // the next run's look for an unfinished save refuses it too, and writes nothing.
    JournalEntry entry;
    entry.PlayerIndex = 1;
    entry.PlayerBefore = run_.Player.Raw;
    entry.PlayerAfter = EncodePlayerRecord(run_.Player);
    const auto slot = EncodeJournalEntry(entry);
    std::string with_entry = players;
    with_entry.replace(kJournalSlotSize, kJournalSlotSize - 200, Text(slot).substr(0, 312));
    with_entry.append(Text(slot).substr(312));
    host_.WriteFile("host/player.dat", with_entry);
    EXPECT_EQ(RunProgram([&](ExitProcedures&) { FinishInterruptedSave(run_); }), c.Error) << c.Name;
    EXPECT_TRUE(host_.PlayerFileBytes() == with_entry) << c.Name << ": player.dat written";
    files_.OneLink = false;
    host_.Remove("program/bank.jnl");
  }
}

// The start's look for an unfinished save in a bank.jnl of another kind: a FIFO is an I/O error,
// a directory no journal, and a hard link to a third file is read and left where its bytes hold
// no entry at the caller's slot, an I/O error where they do; nothing is written in any case.
TEST_F(SaveTest, TheStartsLookAtAJournalOfAnotherKindWritesNothing) {
  JournalEntry entry;
  entry.PlayerIndex = 1;
  entry.PlayerBefore = EncodePlayerRecord(testing::SamplePlayer(2));
  entry.PlayerAfter = EncodePlayerRecord(testing::SamplePlayer(3));
  entry.BankBefore = EncodeBankRecord({4, 5, 6});
  entry.BankAfter = EncodeBankRecord({7, 8, 9});
  const std::string with_entry =
      std::string(kJournalSlotSize, '\0') + Text(EncodeJournalEntry(entry));
  host_.WriteFile("program/other.dat", with_entry);
  const struct {
    const char* Name;
    std::function<void(const std::string& journal)> Make;
    int ExitCode;
  } cases[] = {
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, 5},
      {"a directory", [](const std::string& at) { ASSERT_EQ(::mkdir(at.c_str(), 0755), 0); }, 0},
      {"a hard link to a third file without an entry",
       [this](const std::string& at) {
         ASSERT_EQ(::link(host_.Path("program/notes.txt").c_str(), at.c_str()), 0);
       },
       0},
      {"a hard link to a third file with an entry",
       [this](const std::string& at) {
         ASSERT_EQ(::link(host_.Path("program/other.dat").c_str(), at.c_str()), 0);
       },
       5},
  };
  const std::string notes = "the sysop's notes\r\n";
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}) + Bytes({4, 5, 6}));
  host_.WriteFile("program/notes.txt", notes);
  const std::string players = host_.PlayerFileBytes();
  for (const auto& c : cases) {
    const std::string journal = host_.Path("program/bank.jnl");
    std::filesystem::remove_all(journal);
    c.Make(journal);
    Load(1);
    EXPECT_EQ(RunProgram([&](ExitProcedures&) { EXPECT_FALSE(FinishInterruptedSave(run_)); }),
              c.ExitCode)
        << c.Name;
    EXPECT_TRUE(host_.PlayerFileBytes() == players) << c.Name << ": player.dat written";
    EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({4, 5, 6})) << c.Name;
    EXPECT_EQ(host_.ReadFile("program/notes.txt"), notes) << c.Name;
    EXPECT_EQ(host_.ReadFile("program/other.dat"), with_entry) << c.Name;
  }
  std::filesystem::remove_all(host_.Path("program/bank.jnl"));
}

// bank.jnl as another name of a file that is neither data file (a hard link), and as bank.dat
// under another name with a count of one (a bind mount): the save is an I/O error before
// anything is written, and the other file, player.dat and bank.dat are as they were.
TEST_F(SaveTest, AJournalThatIsAnotherFilesOtherNameOrBankDatIsRefused) {
  const struct {
    const char* Name;
    const char* Target;
    bool OneLink;
  } cases[] = {{"a hard link to a third file", "program/notes.txt", false},
               {"bank.dat under another name with a count of one", "program/bank.dat", true}};
  const std::string bank = Bytes({1, 2, 3}) + Bytes({4, 5, 6});
  const std::string notes = "the sysop's notes\r\n";
  for (const auto& c : cases) {
    host_.Remove("host/player.daX");
    host_.Remove("program/bank.daX");
    host_.WritePlayers({testing::SamplePlayer(1), testing::SamplePlayer(2)});
    host_.WriteFile("program/bank.dat", bank);
    host_.WriteFile("program/notes.txt", notes);
    ASSERT_EQ(::link(host_.Path(c.Target).c_str(), host_.Path("program/bank.jnl").c_str()), 0)
        << c.Name;
    files_.OneLink = c.OneLink;
    Load(1);
    const std::string players = host_.PlayerFileBytes();
    EXPECT_EQ(SaveAChange(), 5) << c.Name;
    EXPECT_TRUE(host_.PlayerFileBytes() == players) << c.Name << ": player.dat written";
    EXPECT_EQ(BankFile(), bank) << c.Name;
    EXPECT_EQ(host_.ReadFile("program/notes.txt"), notes) << c.Name;
    EXPECT_FALSE(run_.RecordsInDoubt) << c.Name;
    files_.OneLink = false;
    host_.Remove("program/bank.jnl");
  }
}

}  // namespace
}  // namespace quill
