// What one run of the module holds, from start-up to the last exit procedure: where the files
// are, whose record it is, the caller's records as the shops change them, and how far start-up
// and the bank's saves got, and the seams it runs on. Start-up creates it and hands it to the
// shops and the bank (with the kit, market/market_visit.h) and to the save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/env.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/player_record.h"

namespace quill {

struct Run {
  explicit Run(Env& environment) : Environment(environment) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Env& Environment;                 // the run's clock, files, notes and signals
  CheckedFiles Files{Environment};  // the record files' checked operations, and their held error

  std::string HostDir;     // the host game's directory as the command line gives it, ending '/'
  std::string ProgramDir;  // the directory of the executable, without a trailing '/'
  std::string NodeNumber;  // as text, used only in file names
  // player.dat's and bank.dat's paths, resolved for case once start-up has found them (a run
  // that has not, resolves them at each use: hostfiles/host_paths.h).
  std::string PlayerFile, BankFile;

  // From the node information file.
  uint16_t PlayerIndex = 0;  // the caller's record in player.dat and in bank.dat
  std::string DisplayName;   // the caller's name, for the daily news

  // player.dat opened for the run's hold on the caller's record (hostfiles/record_hold.h),
  // from before the record is read to after the last save.
  std::optional<CheckedFile> HeldPlayerFile;
  PlayerRecord Player;            // the caller's record, as the shops change it
  bool PlayerFileLocked = false;  // start-up holds player.dat's lock
  bool PlayerRecordRead = false;  // Player holds a record read whole from player.dat

  BankRecord BankAccount;        // the caller's bank record, as the bank changes it
  BankRecord BankAccountOnDisk;  // what bank.dat holds of it
  bool BankRecordRead = false;   // read at start-up
  // From the start of a SaveRecords to its successful end: a save that failed is not tried
  // again at the program's end.
  bool BankSaveUnfinished = false;
  // A failed save could not put the files back: the journal decides them at the next run, and
  // this run writes no record more.
  bool RecordsInDoubt = false;

  // "madam" for a female character, "sir" for every other; set at the entrance.
  std::string Salutation = "sir";
};

}  // namespace quill
