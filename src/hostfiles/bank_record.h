// The module's bank file bank.dat beside the executable: one 6-byte record per player, record n
// (at byte n * 6) belonging to the player of record n of player.dat. Little-endian:
//
//   offset 0  i16  BankForestFights
//   offset 2  i16  BankPlayerFights
//   offset 4  i16  BankHitPoints
//
// A new player of the host game has no record yet: a record past the end of the file (or the
// part of it past the end) reads as zeros, and writing it at its offset leaves a gap before it
// that reads as zeros too. No run writes any record but its own caller's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
class CheckedFile;

// Where the caller's record begins in bank.dat.
uint64_t BankRecordOffset(const Run& run);
// The caller's record as an open bank.dat holds it.
std::array<uint8_t, kBankRecordSize> ReadBankBytes(const Run& run, CheckedFile& file);
// Reads record run.PlayerIndex of bank.dat into run.BankAccount and run.BankAccountOnDisk (the
// lock is already held).
void ReadBankRecord(Run& run);

}  // namespace quill
