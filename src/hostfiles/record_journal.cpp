#include "hostfiles/record_journal.h"

#include <algorithm>

#include "base/file_case.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/run.h"

namespace quill {
namespace {

constexpr int32_t kMagic = 0x4C4E4A51;  // "QJNL"
constexpr size_t kIndexAt = 4, kPlayerBeforeAt = 8, kPlayerAfterAt = 244, kBankBeforeAt = 480,
                 kBankAfterAt = 486, kChecksumAt = 492;

template <size_t kSize>
void PutBytes(std::span<uint8_t> slot, size_t offset, const std::array<uint8_t, kSize>& bytes) {
  std::copy(bytes.begin(), bytes.end(), slot.begin() + static_cast<std::ptrdiff_t>(offset));
}

template <size_t kSize>
std::array<uint8_t, kSize> GetBytes(std::span<const uint8_t> slot, size_t offset) {
  std::array<uint8_t, kSize> bytes;
  std::copy_n(slot.begin() + static_cast<std::ptrdiff_t>(offset), kSize, bytes.begin());
  return bytes;
}

// Each byte as before or as after: the record holds one of the two states, or a write of the
// one over the other that a power loss tore.
template <size_t kSize>
bool BetweenStates(const std::array<uint8_t, kSize>& now, const std::array<uint8_t, kSize>& before,
                   const std::array<uint8_t, kSize>& after) {
  for (size_t i = 0; i < kSize; ++i) {
    if (now[i] != before[i] && now[i] != after[i]) return false;
  }
  return true;
}

uint64_t SlotOffset(const Run& run) { return uint64_t{run.PlayerIndex} * kJournalSlotSize; }

constexpr std::array<uint8_t, kJournalSlotSize> kClearedSlot{};

// Writes the after state: bank.dat first, then player.dat, then both synced.
void WriteAfter(const Run& run, const JournalEntry& entry, CheckedFile& player_file,
                CheckedFile& bank_file) {
  bank_file.WriteAt(BankRecordOffset(run), entry.BankAfter);
  player_file.OverwriteAt(PlayerRecordOffset(run), entry.PlayerAfter);
  bank_file.Sync();
  player_file.Sync();
}

// After a failed save: each record that no longer holds its before state goes back to it (a
// write that failed may have written part of its record) and the journal is cleared, where that
// can be done; otherwise the journal stays for the next run, and this run writes nothing more.
// The failure reported is the save's own: the caller throws it on.
void PutBack(Run& run, const JournalEntry& entry, CheckedFile& player_file, CheckedFile& bank_file,
             CheckedFile& journal) {
  try {
    if (ReadBankBytes(run, bank_file) != entry.BankBefore) {
      bank_file.WriteAt(BankRecordOffset(run), entry.BankBefore);
    }
    PlayerBytes player_now;
    player_file.ReadAt(PlayerRecordOffset(run), player_now);
    if (player_now != entry.PlayerBefore) {
      player_file.OverwriteAt(PlayerRecordOffset(run), entry.PlayerBefore);
    }
    bank_file.Sync();
    player_file.Sync();
    journal.WriteAt(SlotOffset(run), kClearedSlot);
  } catch (const ProgramEnd&) {
    run.RecordsInDoubt = true;
  }
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

std::string JournalFilePath(const std::string& program_dir) {
  return ResolveFileCase(program_dir + "/bank.jnl");
}

std::array<uint8_t, kJournalSlotSize> EncodeJournalEntry(const JournalEntry& entry) {
  std::array<uint8_t, kJournalSlotSize> slot{};
  PutI32(slot, 0, kMagic);
  PutI16(slot, kIndexAt, static_cast<int16_t>(entry.PlayerIndex));
  PutBytes(slot, kPlayerBeforeAt, entry.PlayerBefore);
  PutBytes(slot, kPlayerAfterAt, entry.PlayerAfter);
  PutBytes(slot, kBankBeforeAt, entry.BankBefore);
  PutBytes(slot, kBankAfterAt, entry.BankAfter);
  PutI32(slot, kChecksumAt,
         static_cast<int32_t>(Crc32(std::span<const uint8_t>(slot).first(kChecksumAt))));
  return slot;
}

std::optional<JournalEntry> DecodeJournalEntry(std::span<const uint8_t> slot,
                                               uint16_t player_index) {
  if (slot.size() < kJournalSlotSize || GetI32(slot, 0) != kMagic ||
      static_cast<uint16_t>(GetI16(slot, kIndexAt)) != player_index ||
      static_cast<uint32_t>(GetI32(slot, kChecksumAt)) != Crc32(slot.first(kChecksumAt))) {
    return std::nullopt;
  }
  JournalEntry entry;
  entry.PlayerIndex = player_index;
  entry.PlayerBefore = GetBytes<kPlayerRecordSize>(slot, kPlayerBeforeAt);
  entry.PlayerAfter = GetBytes<kPlayerRecordSize>(slot, kPlayerAfterAt);
  entry.BankBefore = GetBytes<kBankRecordSize>(slot, kBankBeforeAt);
  entry.BankAfter = GetBytes<kBankRecordSize>(slot, kBankAfterAt);
  return entry;
}

JournalRepair RepairFor(const JournalEntry& entry, const PlayerBytes& player_now,
                        const BankBytes& bank_now) {
  if (!BetweenStates(player_now, entry.PlayerBefore, entry.PlayerAfter) ||
      !BetweenStates(bank_now, entry.BankBefore, entry.BankAfter)) {
    return {};
  }
  JournalRepair repair;
  if (player_now != entry.PlayerAfter) repair.Player = entry.PlayerAfter;
  if (bank_now != entry.BankAfter) repair.Bank = entry.BankAfter;
  return repair;
}

void SaveRecords(Run& run, ConsoleLine say_on_console) {
  const SignalsHeld held(run.Environment.Signals);
  run.BankSaveUnfinished = true;
  const std::string player_path = PlayerFilePath(run), bank_path = BankFilePath(run);
  Env& env = run.Environment;
  RequireFile(env, player_path, say_on_console);
  RequireFile(env, bank_path, say_on_console);
  const JournalEntry entry{run.PlayerIndex, run.Player.Raw, EncodePlayerRecord(run.Player),
                           EncodeBankRecord(run.BankAccountOnDisk),
                           EncodeBankRecord(run.BankAccount)};

  CheckedFile player_file = CheckedFile::OpenReadWrite(env, player_path);
  CheckedFile bank_file = CheckedFile::OpenReadWrite(env, bank_path);
  uint8_t probe[kPlayerRecordSize];
  player_file.ReadAt(PlayerRecordOffset(run), probe);  // 100 where player.dat lost the record
  bool created = false;
  CheckedFile journal = CheckedFile::OpenOrCreate(env, JournalFilePath(run.ProgramDir), &created);
  journal.WriteAt(SlotOffset(run), EncodeJournalEntry(entry));
  journal.Sync();
  if (created) SyncDirectory(env, run.ProgramDir);

  try {
    WriteAfter(run, entry, player_file, bank_file);
  } catch (const ProgramEnd&) {
    PutBack(run, entry, player_file, bank_file, journal);
    throw;
  }
  run.Player.Raw = entry.PlayerAfter;
  run.BankAccountOnDisk = run.BankAccount;
  run.BankSaveUnfinished = false;
  // Not synced: a cleared slot that a power loss brings back finds both files in their after
  // state, which a repair leaves as they are.
  journal.WriteAt(SlotOffset(run), kClearedSlot);
  journal.Close();
  bank_file.Close();
  player_file.Close();
  ReleaseLock(env, bank_path);
}

void SavePlayerRecord(Run& run, ConsoleLine say_on_console) {
  const SignalsHeld held(run.Environment.Signals);
  RequireFile(run.Environment, PlayerFilePath(run), say_on_console);
  WritePlayerRecord(run);
}

bool FinishInterruptedSave(Run& run) {
  const std::string journal_path = JournalFilePath(run.ProgramDir);
  Env& env = run.Environment;
  if (!FileExists(env, journal_path)) return false;
  CheckedFile journal = CheckedFile::OpenReadWrite(env, journal_path);
  std::array<uint8_t, kJournalSlotSize> slot{};
  journal.ReadUpTo(SlotOffset(run), slot);
  const std::optional<JournalEntry> entry = DecodeJournalEntry(slot, run.PlayerIndex);
  if (!entry) return false;

  CheckedFile player_file = CheckedFile::OpenReadWrite(env, PlayerFilePath(run));
  PlayerBytes player_now;
  // A player record that player.dat no longer holds is left for the read that follows to report.
  if (player_file.ReadUpTo(PlayerRecordOffset(run), player_now) < kPlayerRecordSize) return false;
  CheckedFile bank_file = CheckedFile::OpenReadWrite(env, BankFilePath(run));
  const JournalRepair repair = RepairFor(*entry, player_now, ReadBankBytes(run, bank_file));
  if (repair.Bank) bank_file.WriteAt(BankRecordOffset(run), *repair.Bank);
  if (repair.Player) player_file.OverwriteAt(PlayerRecordOffset(run), *repair.Player);
  bank_file.Sync();
  player_file.Sync();
  journal.WriteAt(SlotOffset(run), kClearedSlot);
  journal.Sync();
  journal.Close();
  bank_file.Close();
  player_file.Close();
  return repair.Player || repair.Bank;
}

}  // namespace quill
