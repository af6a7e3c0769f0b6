#include "startup/save_on_exit.h"

#include "errorlog/error_log.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/file_checks.h"
#include "hostfiles/module_files.h"
#include "hostfiles/player_record.h"
#include "startup/program_end.h"

namespace quill {
namespace {

ExitProcedure g_kit_end_step = nullptr;

void SaveOnExit() {
  // The kit's end step follows at every end, also when this procedure ends the program early.
  ExitProc = g_kit_end_step;

  // The bank's files and the player's agree at every end: a bank record that changed since
  // bank.dat was last written goes there first.
  if (BankRecordRead && BankAccount != BankAccountOnDisk) SaveBankRecord();

  const std::string player_file = PlayerFilePath();
  if (PlayerRecordRead) {
    RequireFile(player_file, true);
    WritePlayerRecord();
    ReleaseLock(player_file);
  } else if (PlayerFileLocked) {
    // No record was read whole, so none is written; the lock start-up took goes.
    ReleaseLock(player_file);
  }
  WriteErrorLog();
}

}  // namespace

bool PlayerFileLocked = false;

void InstallSaveOnExit() {
  g_kit_end_step = ExitProc;
  ExitProc = SaveOnExit;
}

}  // namespace quill
