#include "startup/save_on_exit.h"

#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "errorlog/error_log.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/player_record.h"
#include "hostfiles/run.h"

namespace quill {
namespace {

// What bank.dat could not take goes back to the caller's hand, so that nothing is lost.
void ReturnUnsavedBankChanges(Run& run) {
  const BankRecord& bank = run.BankAccount;
  const BankRecord& on_disk = run.BankAccountOnDisk;
  AddToField(run.Player.HitPoints, bank.BankHitPoints - on_disk.BankHitPoints);
  AddToField(run.Player.ForestFights, bank.BankForestFights - on_disk.BankForestFights);
  AddToField(run.Player.PlayerFights, bank.BankPlayerFights - on_disk.BankPlayerFights);
  run.BankAccount = run.BankAccountOnDisk;
}

// The kit's end step follows at every end, also when this procedure ends the program early.
void SaveOnExit(Run& run, ProgramEnding& ending) {
  // The bank's file and the player's agree at every end: a bank record that changed since
  // bank.dat was last written goes there first. Should that fail (or bank.dat be gone), the
  // end it makes is handed on, and the player's record is saved with what the bank could not
  // keep back in hand. A save that already failed (the cause of this end) is not tried twice.
  if (run.BankRecordRead && run.BankAccount != run.BankAccountOnDisk) {
    if (!run.BankSaveUnfinished) {
      try {
        SaveBankRecord(run, ConsoleNote);
      } catch (const ProgramEnd& end) {
        ending.Take(end);
      }
    }
    if (run.BankSaveUnfinished) ReturnUnsavedBankChanges(run);
  }

  const std::string player_file = PlayerFilePath(run);
  if (run.PlayerRecordRead) {
    RequireFile(player_file, ConsoleNote);
    WritePlayerRecord(run);
    ReleaseLock(player_file);
  } else if (run.PlayerFileLocked) {
    // No record was read whole, so none is written; the lock start-up took goes.
    ReleaseLock(player_file);
  }
  WriteErrorLog(ending);
}

}  // namespace

void InstallSaveOnExit(Run& run, ExitProcedures& exits) {
  exits.Install([&run](ProgramEnding& ending) { SaveOnExit(run, ending); });
}

}  // namespace quill
