#include "hostfiles/bank_record.h"

#include <vector>

#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/lock_files.h"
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

void ReadBankRecord(Run& run) {
  CheckedFile file = CheckedFile::OpenReadWrite(BankFilePath(run.ProgramDir));
  std::array<uint8_t, kBankRecordSize> bytes{};
  if (file.ReadUpTo(uint64_t{run.PlayerIndex} * kBankRecordSize, bytes) < kBankRecordSize) {
    bytes = {};
  }
  file.Close();
  run.BankAccount = run.BankAccountOnDisk = DecodeBankRecord(bytes);
  run.BankRecordRead = true;
}

void SaveBankRecord(Run& run, ConsoleLine say_on_console) {
  run.BankSaveUnfinished = true;
  const std::string path = BankFilePath(run.ProgramDir);
  RequireFile(path, say_on_console);
  CheckedFile file = CheckedFile::OpenReadWrite(path);
  const uint64_t offset = uint64_t{run.PlayerIndex} * kBankRecordSize;
  const uint64_t size = file.Size();
  if (size < offset) {
    // Zero records for the players in between; a torn record at the end is completed too.
    file.WriteAt(size, std::vector<uint8_t>(offset - size, 0));
  }
  file.WriteAt(offset, EncodeBankRecord(run.BankAccount));
  file.Sync();
  file.Close();
  run.BankAccountOnDisk = run.BankAccount;
  ReleaseLock(path);
  run.BankSaveUnfinished = false;
}

}  // namespace quill
