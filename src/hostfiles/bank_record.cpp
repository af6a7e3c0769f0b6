#include "hostfiles/bank_record.h"

#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/run.h"

namespace quill {

BankRecord DecodeBankRecord(const std::array<uint8_t, kBankRecordSize>& bytes) {
  return {GetI16(bytes, 0), GetI16(bytes, 2), GetI16(bytes, 4)};
}

std::array<uint8_t, kBankRecordSize> EncodeBankRecord(const BankRecord& record) {
  std::array<uint8_t, kBankRecordSize> bytes{};
  PutI16(bytes, 0, record.BankForestFights);
  PutI16(bytes, 2, record.BankPlayerFights);
  PutI16(bytes, 4, record.BankHitPoints);
  return bytes;
}

uint64_t BankRecordOffset(const Run& run) { return uint64_t{run.PlayerIndex} * kBankRecordSize; }

std::array<uint8_t, kBankRecordSize> ReadBankBytes(const Run& run, CheckedFile& file) {
  std::array<uint8_t, kBankRecordSize> bytes{};  // what lies past the end reads as zeros
  file.ReadUpTo(BankRecordOffset(run), bytes);
  return bytes;
}

void ReadBankRecord(Run& run) {
  CheckedFile file = CheckedFile::OpenReadWrite(run.Files, BankFilePath(run));
  const auto bytes = ReadBankBytes(run, file);
  file.Close();
  run.BankAccount = run.BankAccountOnDisk = DecodeBankRecord(bytes);
  run.BankRecordRead = true;
}

}  // namespace quill
