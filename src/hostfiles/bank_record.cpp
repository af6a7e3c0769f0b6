#include "hostfiles/bank_record.h"

#include <vector>

#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/lock_files.h"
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

void ReadBankRecord() {
  CheckedFile file = CheckedFile::OpenReadWrite(BankFilePath());
  std::array<uint8_t, kBankRecordSize> bytes{};
  if (file.ReadUpTo(uint64_t{PlayerIndex} * kBankRecordSize, bytes) < kBankRecordSize) bytes = {};
  file.Close();
  BankAccount = BankAccountOnDisk = DecodeBankRecord(bytes);
  BankRecordRead = true;
}

void SaveBankRecord(ConsoleLine say_on_console) {
  BankSaveUnfinished = true;
  const std::string path = BankFilePath();
  RequireFile(path, say_on_console);
  CheckedFile file = CheckedFile::OpenReadWrite(path);
  const uint64_t offset = uint64_t{PlayerIndex} * kBankRecordSize;
  const uint64_t size = file.Size();
  if (size < offset) {
    // Zero records for the players in between; a torn record at the end is completed too.
    file.WriteAt(size, std::vector<uint8_t>(offset - size, 0));
  }
  file.WriteAt(offset, EncodeBankRecord(BankAccount));
  file.Sync();
  file.Close();
  BankAccountOnDisk = BankAccount;
  ReleaseLock(path);
  BankSaveUnfinished = false;
}

}  // namespace quill
