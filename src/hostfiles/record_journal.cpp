#include "hostfiles/record_journal.h"

#include <algorithm>

#include "base/dos_error.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/run.h"

namespace quill {
namespace {

constexpr int32_t kMagic = 0x4C4E4A51;  // "QJNL"
constexpr size_t kIndexAt = 4, kFlagsAt = 6, kPlayerBeforeAt = 8, kPlayerAfterAt = 244,
                 kBankBeforeAt = 480, kBankAfterAt = 486, kChecksumAt = 492;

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

constexpr int16_t kNoBankRecord = 1;  // the flags' bit 0

uint64_t SlotOffset(const Run& run) { return uint64_t{run.PlayerIndex} * kJournalSlotSize; }

constexpr std::array<uint8_t, kJournalSlotSize> kClearedSlot{};

// Writes the after state: bank.dat first (where the entry has its record), then player.dat, then
// both synced.
void WriteAfter(const Run& run, const JournalEntry& entry, CheckedFile& player_file,
                CheckedFile* bank_file) {
  if (bank_file) bank_file->WriteAt(BankRecordOffset(run), entry.BankAfter);
  player_file.OverwriteAt(PlayerRecordOffset(run), entry.PlayerAfter);
  if (bank_file) bank_file->Sync();
  player_file.Sync();
}

// Whether the journal holds an entry for the caller, as a read of it finds it.
bool SlotHoldsEntry(const Run& run, CheckedFile& journal) {
  std::array<uint8_t, kJournalSlotSize> slot{};
  journal.ReadUpTo(SlotOffset(run), slot);
  return DecodeJournalEntry(slot, run.PlayerIndex).has_value();
}

// After a save that failed at any step from the journal's write on: each record that no longer
// holds its before state goes back to it (a write that failed may have written part of its
// record), and the caller's slot is cleared, so that no later run carries out what this one gave
// back. Where the records cannot be put back, or a slot that holds the entry cannot be cleared,
// the slot stays for the next run to finish the save, and this run writes no record more. The
// failure reported is the save's own: the caller throws it on.
void PutBack(Run& run, const JournalEntry& entry, CheckedFile& player_file, CheckedFile* bank_file,
             CheckedFile& journal) {
  try {
    if (bank_file && ReadBankBytes(run, *bank_file) != entry.BankBefore) {
      bank_file->WriteAt(BankRecordOffset(run), entry.BankBefore);
    }
    PlayerBytes player_now;
    player_file.ReadAt(PlayerRecordOffset(run), player_now);
    if (player_now != entry.PlayerBefore) {
      player_file.OverwriteAt(PlayerRecordOffset(run), entry.PlayerBefore);
    }
    if (bank_file) bank_file->Sync();
    player_file.Sync();
  } catch (const ProgramEnd&) {
    run.RecordsInDoubt = true;
    return;
  }
  try {
    journal.WriteAt(SlotOffset(run), kClearedSlot);
    journal.Sync();
  } catch (const ProgramEnd&) {
    // A slot torn or never written is no entry: only one that reads whole still counts.
    try {
      run.RecordsInDoubt = SlotHoldsEntry(run, journal);
    } catch (const ProgramEnd&) {
      run.RecordsInDoubt = true;
    }
  }
}

// Before a slot is written or carried out: the journal is neither player.dat nor bank.dat under
// another name (a bind mount has one link), whose records a slot's write would destroy.
void RefuseDataFileAsJournal(Run& run, const std::string& path, CheckedFile& journal,
                             CheckedFile& player_file) {
  Env& env = run.Environment;
  const bool player = journal.SameFileAs(player_file);
  if (!player && !journal.SameFileAs(BankFilePath(run))) return;
  RaiseRunTimeError(env, kFileAccessDenied, __builtin_return_address(0),
                    "opening " + path + ": it is " + (player ? "player.dat" : "bank.dat") +
                        " under another name");
}

// The directory the journal's name is in, for its sync: the root where the program is there.
std::string JournalDirectory(const Run& run) {
  return run.ProgramDir.empty() ? "/" : run.ProgramDir;
}

// The caller's record as player.dat holds it now: 100 where it no longer holds it.
PlayerBytes PlayerRecordNow(const Run& run, PlayerFileOpening& player_file) {
  PlayerBytes now;
  player_file.File().ReadAt(PlayerRecordOffset(run), now);
  return now;
}

// The entry's slot written and synced (and the directory, for a journal just made), then the
// records in their after states, synced. A failure at any of these puts back what was written
// and is thrown on. Returns the journal, for the slot's clearing once the run knows its records
// are saved.
CheckedFile WriteThroughJournal(Run& run, const JournalEntry& entry, CheckedFile& player_file,
                                CheckedFile* bank_file) {
  bool created = false;
  const std::string journal_path = JournalFilePath(run.ProgramDir);
  CheckedFile journal = CheckedFile::OpenOrCreateOwn(run.Files, journal_path, &created);
  RefuseDataFileAsJournal(run, journal_path, journal, player_file);
  try {
    journal.WriteAt(SlotOffset(run), EncodeJournalEntry(entry));
    journal.Sync();
    if (created) SyncDirectory(run.Files, JournalDirectory(run));
    WriteAfter(run, entry, player_file, bank_file);
  } catch (const ProgramEnd&) {
    PutBack(run, entry, player_file, bank_file, journal);
    throw;
  }
  return journal;
}

// Synced: a cleared slot that a power loss brought back would hold before states that a later
// save has since replaced, and its repair would undo that save.
void ClearSlot(const Run& run, CheckedFile& journal) {
  journal.WriteAt(SlotOffset(run), kClearedSlot);
  journal.Sync();
  journal.Close();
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

std::string JournalFilePath(const std::string& program_dir) { return program_dir + "/bank.jnl"; }

std::array<uint8_t, kJournalSlotSize> EncodeJournalEntry(const JournalEntry& entry) {
  std::array<uint8_t, kJournalSlotSize> slot{};
  PutI32(slot, 0, kMagic);
  PutI16(slot, kIndexAt, static_cast<int16_t>(entry.PlayerIndex));
  PutI16(slot, kFlagsAt, entry.HasBank ? 0 : kNoBankRecord);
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
      (GetI16(slot, kFlagsAt) & ~kNoBankRecord) != 0 ||
      static_cast<uint32_t>(GetI32(slot, kChecksumAt)) != Crc32(slot.first(kChecksumAt))) {
    return std::nullopt;
  }
  JournalEntry entry;
  entry.PlayerIndex = player_index;
  entry.HasBank = (GetI16(slot, kFlagsAt) & kNoBankRecord) == 0;
  entry.PlayerBefore = GetBytes<kPlayerRecordSize>(slot, kPlayerBeforeAt);
  entry.PlayerAfter = GetBytes<kPlayerRecordSize>(slot, kPlayerAfterAt);
  entry.BankBefore = GetBytes<kBankRecordSize>(slot, kBankBeforeAt);
  entry.BankAfter = GetBytes<kBankRecordSize>(slot, kBankAfterAt);
  return entry;
}

JournalRepair RepairFor(const JournalEntry& entry, const PlayerBytes& player_now,
                        const BankBytes& bank_now) {
  if (!BetweenStates(player_now, entry.PlayerBefore, entry.PlayerAfter) ||
      (entry.HasBank && !BetweenStates(bank_now, entry.BankBefore, entry.BankAfter))) {
    return {};
  }
  JournalRepair repair;
  if (player_now != entry.PlayerAfter) repair.Player = entry.PlayerAfter;
  if (entry.HasBank && bank_now != entry.BankAfter) repair.Bank = entry.BankAfter;
  return repair;
}

void SaveRecords(Run& run, const ConsoleLine& say_on_console) {
  const SignalsHeld held(run.Environment.Signals);
  run.BankSaveUnfinished = true;
  const std::string player_path = PlayerFilePath(run), bank_path = BankFilePath(run);
  CheckedFiles& files = run.Files;
  RequireFile(files, player_path, say_on_console);
  RequireFile(files, bank_path, say_on_console);

  PlayerFileOpening player_file(run);
  const PlayerBytes player_now = PlayerRecordNow(run, player_file);
  CheckedFile bank_file = CheckedFile::OpenReadWrite(files, bank_path);
  const JournalEntry entry{.PlayerIndex = run.PlayerIndex,
                           .PlayerBefore = player_now,
                           .PlayerAfter = EncodePlayerRecord(run.Player),
                           .BankBefore = ReadBankBytes(run, bank_file),
                           .BankAfter = EncodeBankRecord(run.BankAccount)};
  CheckedFile journal = WriteThroughJournal(run, entry, player_file.File(), &bank_file);
  run.Player = DecodePlayerRecord(entry.PlayerAfter);
  run.BankAccountOnDisk = run.BankAccount;
  run.BankSaveUnfinished = false;
  ClearSlot(run, journal);
  bank_file.Close();
  player_file.Close();
  ReleaseLock(files, bank_path);
}

void SavePlayerRecord(Run& run, const ConsoleLine& say_on_console) {
  const SignalsHeld held(run.Environment.Signals);
  RequireFile(run.Files, PlayerFilePath(run), say_on_console);
  PlayerFileOpening player_file(run);
  const JournalEntry entry{.PlayerIndex = run.PlayerIndex,
                           .HasBank = false,
                           .PlayerBefore = PlayerRecordNow(run, player_file),
                           .PlayerAfter = EncodePlayerRecord(run.Player)};
  if (entry.PlayerAfter != entry.PlayerBefore) {
    CheckedFile journal = WriteThroughJournal(run, entry, player_file.File(), nullptr);
    run.Player = DecodePlayerRecord(entry.PlayerAfter);
    ClearSlot(run, journal);
  }
  player_file.Close();
}

bool FinishInterruptedSave(Run& run) {
  const std::string journal_path = JournalFilePath(run.ProgramDir);
  std::optional<CheckedFile> opened = CheckedFile::OpenNoFollowIfThere(run.Files, journal_path);
  if (!opened) return false;
  CheckedFile& journal = *opened;
  // The slot is read before the journal is known for a file of its own: one that holds no entry,
  // what nearly every start finds, writes nothing; an entry is carried out only from a journal
  // of its own. (A FIFO's read fails, as no regular file.)
  std::array<uint8_t, kJournalSlotSize> slot{};
  journal.ReadUpTo(SlotOffset(run), slot);
  const std::optional<JournalEntry> entry = DecodeJournalEntry(slot, run.PlayerIndex);
  if (!entry) return false;
  journal.RequireOwnFile();
  PlayerFileOpening player_opening(run);
  CheckedFile& player_file = player_opening.File();
  CheckedFile bank_file = CheckedFile::OpenReadWrite(run.Files, BankFilePath(run));
  RefuseDataFileAsJournal(run, journal_path, journal, player_file);

  PlayerBytes player_now;
  // A player record that player.dat no longer holds is left for the read that follows to report.
  if (player_file.ReadUpTo(PlayerRecordOffset(run), player_now) < kPlayerRecordSize) return false;
  const JournalRepair repair = RepairFor(*entry, player_now, ReadBankBytes(run, bank_file));
  if (repair.Bank) bank_file.WriteAt(BankRecordOffset(run), *repair.Bank);
  if (repair.Player) player_file.OverwriteAt(PlayerRecordOffset(run), *repair.Player);
  bank_file.Sync();
  player_file.Sync();
  ClearSlot(run, journal);
  bank_file.Close();
  player_opening.Close();
  return repair.Player || repair.Bank;
}

}  // namespace quill
