#include "hostfiles/bank_record.h"

#include "hostfiles/checked_file.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/module_files.h"
#include "hostfiles/node_info.h"

namespace quill {

BankRecord BankAccount;
BankRecord BankAccountOnDisk;
bool BankRecordRead = false;
bool BankSaveUnfinished = false;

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

uint64_t BankRecordOffset() { return uint64_t{PlayerIndex} * kBankRecordSize; }

std::array<uint8_t, kBankRecordSize> ReadBankBytes(CheckedFile& file) {
  std::array<uint8_t, kBankRecordSize> bytes{};  // what lies past the end reads as zeros
  file.ReadUpTo(BankRecordOffset(), bytes);
  return bytes;
}

void ReadBankRecord() {
  CheckedFile file = CheckedFile::OpenReadWrite(BankFilePath());
  const auto bytes = ReadBankBytes(file);
  file.Close();
  BankAccount = BankAccountOnDisk = DecodeBankRecord(bytes);
  BankRecordRead = true;
}

}  // namespace quill
