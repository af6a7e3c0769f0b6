#include "startup/save_on_exit.h"

#include <functional>

#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "errorlog/error_log.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/record_journal.h"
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

// Runs one step of the save; an end it makes (a run-time error, a missing file) is handed on as
// the program's, and the save goes on with what is left to do.
bool Step(ProgramEnding& ending, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const ProgramEnd& end) {
    ending.Take(end);
    return false;
  }
}

void SaveOnExit(Run& run, Console& console, ProgramEnding& ending) {
  const ConsoleLine say_on_console = ConsoleNoteWriter(console);
  if (run.PlayerRecordRead && !run.RecordsInDoubt) {
    // The bank's file and the player's agree at every end: a bank record that changed since
    // bank.dat was last written is saved together with the player's record. Should that fail
    // (or bank.dat be gone), the player's record is saved alone with what the bank could not
    // keep back in hand. A save that already failed (the cause of this end) is not tried twice.
    const bool bank_changed = run.BankRecordRead && run.BankAccount != run.BankAccountOnDisk;
    const bool saved = bank_changed && !run.BankSaveUnfinished &&
                       Step(ending, [&] { SaveRecords(run, say_on_console); });
    if (!saved && !run.RecordsInDoubt) {
      if (bank_changed) ReturnUnsavedBankChanges(run);
      Step(ending, [&] { SavePlayerRecord(run, say_on_console); });
    }
  }
  // The lock start-up took goes, also where no record was read whole (none is written then).
  if (run.PlayerRecordRead || run.PlayerFileLocked) {
    Step(ending, [&] {
      ReleaseLock(run.Files, PlayerFilePath(run));
      ReportHeldError(run.Files);
    });
  }
  // Nothing writes the record after this: another node of the same player may start.
  ReleaseRecord(run);
  WriteErrorLog(console, ending);
}

}  // namespace

void InstallSaveOnExit(Run& run, Console& console, ExitProcedures& exits) {
  exits.Install([&run, &console](ProgramEnding& ending) { SaveOnExit(run, console, ending); });
}

}  // namespace quill
