#include "startup/save_on_exit.h"

#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "errorlog/error_log.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/player_record.h"

namespace quill {
namespace {

ExitProcedure g_kit_end_step = nullptr;

// What bank.dat could not take goes back to the caller's hand, so that nothing is lost.
void ReturnUnsavedBankChanges() {
  AddToField(Player.HitPoints, BankAccount.BankHitPoints - BankAccountOnDisk.BankHitPoints);
  AddToField(Player.ForestFights,
             BankAccount.BankForestFights - BankAccountOnDisk.BankForestFights);
  AddToField(Player.PlayerFights,
             BankAccount.BankPlayerFights - BankAccountOnDisk.BankPlayerFights);
  BankAccount = BankAccountOnDisk;
}

void SaveOnExit() {
  // The kit's end step follows at every end, also when this procedure ends the program early.
  ExitProc = g_kit_end_step;

  // The bank's file and the player's agree at every end: a bank record that changed since
  // bank.dat was last written goes there first. Should that fail (or bank.dat be gone), the
  // end it makes is handed on, and the player's record is saved with what the bank could not
  // keep back in hand. A save that already failed (the cause of this end) is not tried twice.
  if (BankRecordRead && BankAccount != BankAccountOnDisk) {
    if (!BankSaveUnfinished) {
      try {
        SaveBankRecord(ConsoleNote);
      } catch (const ProgramEnd& end) {
        ExitCode = end.exit_code;
      }
    }
    if (BankSaveUnfinished) ReturnUnsavedBankChanges();
  }

  const std::string player_file = PlayerFilePath();
  if (PlayerRecordRead) {
    RequireFile(player_file, ConsoleNote);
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
