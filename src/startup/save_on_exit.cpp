#include "startup/save_on_exit.h"

#include "errorlog/error_log.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/file_checks.h"
#include "hostfiles/module_files.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_journal.h"
#include "startup/program_end.h"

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

// Runs one step of the save; an end it makes (a run-time error, a missing file) is handed on
// as the program's, and the save goes on with what is left to do.
bool Step(void (*step)()) {
  try {
    step();
    return true;
  } catch (const ProgramEnd& end) {
    ExitCode = end.exit_code;
    return false;
  }
}

void SaveOnExit() {
  // The kit's end step follows at every end, also when this procedure ends the program early.
  ExitProc = g_kit_end_step;

  if (PlayerRecordRead && !RecordsInDoubt) {
    // The bank's file and the player's agree at every end: a bank record that changed since
    // bank.dat was last written is saved together with the player's record. Should that fail
    // (or bank.dat be gone), the player's record is saved alone with what the bank could not
    // keep back in hand. A save that already failed (the cause of this end) is not tried twice.
    const bool bank_changed = BankRecordRead && BankAccount != BankAccountOnDisk;
    const bool saved = bank_changed && !BankSaveUnfinished && Step(SaveRecords);
    if (!saved && !RecordsInDoubt) {
      if (bank_changed) ReturnUnsavedBankChanges();
      Step(SavePlayerRecord);
    }
  }
  // The lock start-up took goes, also where no record was read whole (none is written then).
  if (PlayerRecordRead || PlayerFileLocked) {
    Step([] {
      ReleaseLock(PlayerFilePath());
      ReportHeldError();
    });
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
