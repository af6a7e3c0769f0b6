#include "hostfiles/record_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/program_end.h"
#include "doorkit/local_console.h"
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
    if (fail_next) {
      fail_next = false;
      errno = EIO;
      return -1;
    }
    if (tear_size != 0 && size == tear_size) {
      tear_size = 0;
      fail_next = true;
      return SystemFiles::WriteAt(fd, data, size / 2, offset);
    }
    return SystemFiles::WriteAt(fd, data, size, offset);
  }
  size_t tear_size = 0;
  bool fail_next = false;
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
    const char* name;
    PlayerBytes player;
    BankBytes bank;
    bool player_written, bank_written;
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
  for (const auto& c : cases) {
    const JournalRepair repair = RepairFor(e, c.player, c.bank);
    EXPECT_EQ(repair.Player.has_value(), c.player_written) << c.name;
    EXPECT_EQ(repair.Bank.has_value(), c.bank_written) << c.name;
    if (repair.Player) {
      EXPECT_EQ(*repair.Player, e.PlayerAfter) << c.name;
    }
    if (repair.Bank) {
      EXPECT_EQ(*repair.Bank, e.BankAfter) << c.name;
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
    ReadPlayerRecord(run_);
    ReadBankRecord(run_);
  }
  std::string BankFile() const { return host_.ReadFile("program/bank.dat"); }
  bool JournalClear() const {
    return !host_.Exists("program/bank.jnl") ||
           host_.ReadFile("program/bank.jnl").find_first_not_of('\0') == std::string::npos;
  }

  HostFixture host_;
  testing::FakeClock clock_;
  TearingFiles files_;
  Console console_;
  Env env_{clock_, files_, &console_};
  quill::Run run_{env_};
};

TEST_F(SaveTest, BothRecordsAreWrittenEachAtItsOwnOffsetAndNothingElse) {
  const struct {
    const char* name;
    std::string file;
    uint16_t index;
    std::string expected;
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
    host_.WriteFile("program/bank.dat", c.file);
    const std::string players = host_.PlayerFileBytes();
    Load(c.index);
    run_.BankAccount = {5, 6, 7};
    run_.Player.Gold -= 10;
    const auto player_after = EncodePlayerRecord(run_.Player);
    SaveRecords(run_, ConsoleNote);

    EXPECT_EQ(BankFile(), c.expected) << c.name;
    std::string expected_players = players;
    expected_players.replace(c.index * kPlayerRecordSize, kPlayerRecordSize, Text(player_after));
    EXPECT_EQ(host_.PlayerFileBytes(), expected_players) << c.name;
    EXPECT_EQ(run_.BankAccountOnDisk, run_.BankAccount) << c.name;
    EXPECT_EQ(run_.Player.Raw, player_after) << c.name;
    EXPECT_FALSE(run_.BankSaveUnfinished) << c.name;
    EXPECT_TRUE(JournalClear()) << c.name;
    EXPECT_FALSE(host_.Exists("program/bank.daX")) << c.name << ": bank.dat's lock released";
    EXPECT_TRUE(host_.Exists("host/player.daX")) << c.name << ": player.dat's lock kept";
    host_.Remove("host/player.daX");
  }
}

TEST_F(SaveTest, APlayerFileCutShortIsReadPastEndAndNothingIsWritten) {
  host_.WriteFile("program/bank.dat", Bytes({1, 2, 3}));
  Load(2);
  host_.WriteFile("host/player.dat", host_.PlayerFileBytes().substr(0, 2 * kPlayerRecordSize));
  const std::string players = host_.PlayerFileBytes();
  run_.BankAccount = {5, 6, 7};
  const int code = RunProgram([&](ExitProcedures&) { SaveRecords(run_, ConsoleNote); });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(host_.PlayerFileBytes(), players);
  EXPECT_EQ(BankFile(), Bytes({1, 2, 3}));
  EXPECT_TRUE(JournalClear());
  EXPECT_TRUE(run_.BankSaveUnfinished);

  // The player record alone: the same.
  EXPECT_EQ(RunProgram([&](ExitProcedures&) { SavePlayerRecord(run_, ConsoleNote); }), 100);
  EXPECT_EQ(host_.PlayerFileBytes(), players);
}

// A save whose write fails after part of a record: both files are put back as they were, the
// journal is cleared, and the player's record can still be saved alone.
TEST_F(SaveTest, AWriteThatFailsPartwayIsPutBack) {
  const struct {
    const char* name;
    size_t torn_write;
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
    files_.tear_size = c.torn_write;
    const int code = RunProgram([&](ExitProcedures&) { SaveRecords(run_, ConsoleNote); });
    files_.tear_size = 0;
    files_.fail_next = false;
    EXPECT_NE(code, 0) << c.name;
    EXPECT_EQ(BankFile(), Bytes({1, 2, 3}) + Bytes({4, 5, 6})) << c.name;
    EXPECT_EQ(host_.PlayerFileBytes(), players) << c.name;
    EXPECT_TRUE(JournalClear()) << c.name;
    EXPECT_FALSE(run_.RecordsInDoubt) << c.name;
    EXPECT_TRUE(run_.BankSaveUnfinished) << c.name;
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
    const char* name;
    PlayerBytes player_now;
    std::string bank_now;
    PlayerBytes player_then;
    std::string bank_then;
    bool written;
  } cases[] = {
      {"neither written", entry.PlayerBefore, bank_before, entry.PlayerAfter, bank_after, true},
      {"bank.dat written", entry.PlayerBefore, bank_after, entry.PlayerAfter, bank_after, true},
      {"both written", entry.PlayerAfter, bank_after, entry.PlayerAfter, bank_after, false},
      {"the host game's record since", EncodePlayerRecord(rewritten), bank_before,
       EncodePlayerRecord(rewritten), bank_before, false},
  };
  for (const auto& c : cases) {
    host_.WritePlayer(1, DecodePlayerRecord(c.player_now));
    host_.WriteFile("program/bank.dat", c.bank_now);
    const auto slot = EncodeJournalEntry(entry);
    host_.WriteFile("program/bank.jnl", std::string(kJournalSlotSize, '\0') + Text(slot));
    EXPECT_EQ(FinishInterruptedSave(run_), c.written) << c.name;
    EXPECT_EQ(Text(EncodePlayerRecord(host_.ReadPlayer(1))), Text(c.player_then)) << c.name;
    EXPECT_EQ(BankFile(), c.bank_then) << c.name;
    EXPECT_TRUE(JournalClear()) << c.name;
    EXPECT_FALSE(FinishInterruptedSave(run_)) << c.name << ": once";
  }
  host_.Remove("program/bank.jnl");
  EXPECT_FALSE(FinishInterruptedSave(run_)) << "no journal";
}

}  // namespace
}  // namespace quill
