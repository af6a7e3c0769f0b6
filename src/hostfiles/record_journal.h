// The caller's records saved so that no kill or power loss leaves a mix: player.dat's record
// (Gold, BankGold and the hit points and fights in hand) and bank.dat's (the hit points and
// fights in the bank) must agree at any instant, and a record must never come back torn between
// two states (a 236-byte record can straddle a disk's 512-byte sector or 4 KiB page). Before
// either file is touched, every save (the bank's, of both records; the end's, of the player record
// alone) writes the records as they are and as they are to become into the journal bank.jnl
// beside bank.dat and makes it reach the disk; a run that dies before the journal is cleared
// leaves it for the next run of the same player, on any node, which finishes the save. The
// clearing is synced too, so that a slot a power loss could bring back never outlives a later
// save.
//
// A save writes the run's own records: the run holds the caller's record for the whole run
// (hostfiles/record_hold.h), so no other run of the module changes it meanwhile. The host game on
// another node may (it follows only the lock files): what it wrote to this player's record during
// the run is replaced by the run's record.
//
// bank.jnl: one 512-byte slot per player, slot n at byte n * 512 (the file has holes where no
// player has saved). Each node writes only its own caller's slot. Little-endian:
//
//   offset   0  u32       magic "QJNL" (0x4C4E4A51); zero in a cleared slot
//   offset   4  u16       PlayerIndex
//   offset   6  u16       flags: bit 0 set where the entry holds no bank record (the end's save
//                         of the player record alone; bytes 480 to 491 zero); every other bit
//                         zero. Slots written before the flags (0) hold both records.
//   offset   8  236 bytes the player record as player.dat held it
//   offset 244  236 bytes the player record as it is to become
//   offset 480  6 bytes   the bank record as bank.dat held it (zeros past the file's end)
//   offset 486  6 bytes   the bank record as it is to become
//   offset 492  u32       CRC-32 of bytes 0 to 491
//   offset 496  16 bytes  zero
//
// A slot whose magic, index, flags or checksum is wrong (cleared, or torn by a kill while it was
// being written) is no entry, and the files are as the interrupted save found them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "hostfiles/bank_record.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/player_record.h"

namespace quill {

constexpr size_t kJournalSlotSize = 512;

using PlayerBytes = std::array<uint8_t, kPlayerRecordSize>;
using BankBytes = std::array<uint8_t, kBankRecordSize>;

struct JournalEntry {
  uint16_t PlayerIndex = 0;
  bool HasBank = true;  // false: the player record alone, the bank's states zero
  PlayerBytes PlayerBefore{}, PlayerAfter{};
  BankBytes BankBefore{}, BankAfter{};
};

// The slot's checksum: CRC-32 as zlib and PNG have it (reflected polynomial 0xEDB88320, all
// ones in and out).
uint32_t Crc32(std::span<const uint8_t> bytes);

std::array<uint8_t, kJournalSlotSize> EncodeJournalEntry(const JournalEntry& entry);
// The entry of a slot read from the journal; nothing for a cleared or torn slot, or one of
// another index.
std::optional<JournalEntry> DecodeJournalEntry(std::span<const uint8_t> slot,
                                               uint16_t player_index);

// What finishing an interrupted save writes, given what the files hold now.
struct JournalRepair {
  std::optional<PlayerBytes> Player;
  std::optional<BankBytes> Bank;
};
// Each file's record may hold its before state, its after state or, after a power loss, a mix of
// the two: the save is then finished, both files going to their after state (player.dat alone
// for an entry without a bank record). A record that is none of these has been rewritten since
// the run died (the host game plays on with its player record): the files are then left as they
// are, the host game's record winning.
JournalRepair RepairFor(const JournalEntry& entry, const PlayerBytes& player_now,
                        const BankBytes& bank_now);

struct Run;

// Saves the caller's player record and bank record together (run.Player and run.BankAccount, the
// journal's before states being what the files hold now), under both files' locks (taken here;
// bank.dat's is released, player.dat's kept), with signals held. A player record that player.dat
// no longer holds is run-time error 100, a player.dat replaced during the run error 5
// (PlayerFileOpening); nothing is written then. The journal is used only as a file of its own
// (CheckedFile::RequireOwnFile, and neither data file under another name); anything else is an I/O
// error before anything is written. A save that fails at any later step (the journal's write or
// sync, the directory's, either record's write or sync) puts the files back as they were and
// clears the slot where it can; where it cannot, the slot stays for the next run to finish and
// run.RecordsInDoubt is set. A missing file is named through say_on_console.
void SaveRecords(Run& run, const ConsoleLine& say_on_console);
// Saves run.Player alone the same way, through the journal, under player.dat's lock (taken and
// kept here). Where player.dat holds those very bytes already (a run that changed nothing since
// its last save), nothing is written and nothing synced; a record cut short is still error 100.
void SavePlayerRecord(Run& run, const ConsoleLine& say_on_console);

// Finishes a save that a run of the same player left unfinished, if there is one. Called at
// start-up while holding both files' locks, before the records count. True when a file was
// written. An entry is carried out only from a journal of its own (CheckedFile::RequireOwnFile)
// that is neither data file under another name: otherwise an I/O error, nothing written.
bool FinishInterruptedSave(Run& run);

// The journal's path: program_dir + "/bank.jnl". It is the module's own file, always written in
// lower case, so its name is not looked for in the other case as the host's files are.
std::string JournalFilePath(const std::string& program_dir);

}  // namespace quill
