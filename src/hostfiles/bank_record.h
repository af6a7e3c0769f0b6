// The module's bank file bank.dat beside the executable: one 6-byte record per player, record n
// (at byte n * 6) belonging to the player of record n of player.dat. Little-endian:
//
//   offset 0  i16  BankForestFights
//   offset 2  i16  BankPlayerFights
//   offset 4  i16  BankHitPoints
//
// A new player of the host game has no record yet: a record past the end of the file reads as
// zeros, and writing it extends the file with zero records up to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hostfiles/lock_files.h"

namespace quill {

constexpr size_t kBankRecordSize = 6;

struct BankRecord {
  int16_t BankForestFights = 0;
  int16_t BankPlayerFights = 0;
  int16_t BankHitPoints = 0;
  bool operator==(const BankRecord&) const = default;
};

BankRecord DecodeBankRecord(const std::array<uint8_t, kBankRecordSize>& bytes);
std::array<uint8_t, kBankRecordSize> EncodeBankRecord(const BankRecord& record);

struct Run;

// Reads record run.PlayerIndex of bank.dat into run.BankAccount and run.BankAccountOnDisk (the
// lock is already held).
void ReadBankRecord(Run& run);
// Takes bank.dat's lock, writes run.BankAccount at run.PlayerIndex (extending the file with zero
// records up to it), makes it reach the disk and releases the lock.
// A missing bank.dat is named through say_on_console (hostfiles/lock_files.h).
void SaveBankRecord(Run& run, ConsoleLine say_on_console);

}  // namespace quill
