#include "startup/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "base/dos_error.h"
#include "base/plain_text.h"
#include "base/program_dir.h"
#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"
#include "doorkit/standard_streams.h"
#include "doorkit/sysop_log.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/record_journal.h"
#include "market/market_square.h"
#include "setup/setup_screen.h"
#include "startup/node_check.h"
#include "startup/save_on_exit.h"
#include "text/color_text.h"

namespace quill {
namespace {

void ShowUsage(Console& console) {
  LocalWriteLn(console, "`%The `4Ashen Wyrm `%Quillabyrne!");
  LocalWriteLn(console, "");
  LocalWriteLn(console, "`%You must run this with the CONFIG parameter to configure.");
  LocalWriteLn(console, "Otherwise just run it through KELD.");
  ConsolePause(console, 1000);
  EndProgram(0);
}

constexpr std::string_view kVersionLine =
    "QUILLABY " QUILL_VERSION ", the Ashen Wyrm Quillabyrne: a market for KELD\n";
constexpr std::string_view kCommandLines =
    "usage: QUILLABY <node> <KELD's directory>/  the caller on that node, as KELD starts it\n"
    "       QUILLABY CONFIG                      in KELD's directory: registers the module in\n"
    "                                            3rdparty.dat, or removes it\n"
    "       QUILLABY CHECK <node> <KELD's directory>/\n"
    "                                            as the BBS's user, in KELD's directory: what a\n"
    "                                            run of the node would read and write, checked\n"
    "                                            without writing; exit code 0 where it would\n"
    "                                            start, 1 where not\n"
    "       QUILLABY --help | -h                 this text\n"
    "       QUILLABY --version                   the version\n"
    "<node> is the node's number: the door kit's settings are in node<node>.dat in KELD's\n"
    "directory, the reasons of a run that cannot start in QUILLABY.LOG in the directory it runs\n"
    "in.\n";

// Writes the text and ends the program; nothing else is read or written.
[[noreturn]] void Say(int fd, std::string_view text, int exit_code) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  EndProgram(exit_code);
}

// A node number as the host game writes it: decimal digits.
bool IsNodeNumber(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// QUILLABY CHECK <node> [<KELD's directory>/]: the check's lines on standard output, on the
// system's files, before anything has been opened or logged.
[[noreturn]] void CheckMode(int argc, char** argv) {
  if (argc < 3 || argc > 4 || !IsNodeNumber(argv[2])) {
    Say(STDERR_FILENO, kCommandLines, kUsageExitCode);
  }
  NodeCheckPlace place{argv[2], argc > 3 ? argv[3] : "", ExecutableDirectory(argv[0]), ".",
                       static_cast<unsigned>(::geteuid())};
  if (char* current = ::getcwd(nullptr, 0)) {
    place.CurrentDir = current;
    std::free(current);
  }
  SystemFiles files;
  const NodeCheckReport report = CheckNode(files, place);
  Say(STDOUT_FILENO, report.Lines, report.Problems == 0 ? 0 : 1);
}

// The executable's directory, or a run-time error that says why there is none: never the
// current directory or the root by accident, where a bank.dat would be another's.
[[gnu::noinline]] std::string ProgramDirectory(Env& env, const char* argv0) {
  std::optional<std::string> directory = ExecutableDirectory(argv0);
  if (!directory) {
    RaiseRunTimeError(env, kPathNotFound, __builtin_return_address(0),
                      std::string("finding the program's directory: ") + kNoProgramDirectory);
  }
  return std::move(*directory);
}

// How a run ended, in its line in the sysop's log.
std::string EndText(const ProgramEnding& ending) {
  switch (ending.Cause) {
    case EndCause::kLeftAtEntrance:
      return "left at the entrance";
    case EndCause::kLeftAtSquare:
      return "left at the square";
    case EndCause::kLineDropped:
      return "the line dropped";
    case EndCause::kTimeUsedUp:
      return "the caller's time was used up";
    case EndCause::kInactive:
      return "no key for too long";
    case EndCause::kEjected:
      return "ejected by the sysop";
    case EndCause::kSysopHungUp:
      return "hung up by the sysop";
    case EndCause::kCtrlBreak:
      return "Ctrl-Break";
    case EndCause::kRunTimeError:
      return "run-time error " + std::to_string(ending.ExitCode);
    case EndCause::kKitCannotStart:
      return "the door kit could not start";
    case EndCause::kFileMissing:
      return "a required file is missing";
    case EndCause::kRefused:
      return "refused: the player is in the market on another node";
    case EndCause::kUnsaid:
      break;
  }
  return "ended";
}

// The line each run leaves in the sysop's log, after everything else that its end does (the
// save, ERROR.LOG, the kit's end step): who, since when, how it ended and the exit code. One
// write among the log's others, no sync. The start's time is put in words at the end, with the
// line's own: the time zone is read once, after the caller has gone, and no node holds its
// tables while it plays.
void InstallRunLine(Run& run, ExitProcedures& exits) {
  exits.Install([&run, started = std::time(nullptr)](ProgramEnding& ending) {
    const std::string who = run.DisplayName.empty() ? "no known caller" : run.DisplayName;
    SysopLogLine(run.Environment, "run of " + who + ", started " + LogTime(started) + ": " +
                                      EndText(ending) + "; exit code " +
                                      std::to_string(ending.ExitCode & 0xFF));
  });
}

}  // namespace

EndCause DoorMode(Run& run, Kit& kit, ExitProcedures& exits, std::string_view node,
                  std::string_view host_dir) {
  Env& env = run.Environment;
  run.HostDir = host_dir;
  run.NodeNumber = node;
  SetSysopNoteNode(env, run.NodeNumber);
  InstallRunLine(run, exits);
  // The caller may be on this terminal: until the kit knows, notes go only to the logs.
  SetConsoleViewer(kit.Screen, ConsoleViewer::kCaller);
  ReadNodeInfo(run);

  KitStart(kit, NodeControlName(run), exits);
  KitSetLocalAnsi(kit, true);
  KitSetStatusColors(kit, 14, 1);
  KitSetTimeoutText(kit, "**** TIMEOUT ****");
  KitSetProgramName(kit, "The Quillabyrne");

  InstallSaveOnExit(run, kit.Screen, exits);

  // Each data file's name is found once (the hold's opening and the bank's lock find them):
  // every later use takes the same path. One run per player, decided before any lock file is
  // touched: a caller whose record another node's run holds is turned away with nothing written
  // (a missing player.dat is RequireFile's to report).
  const RecordHold hold = HoldRecord(run);
  if (hold == RecordHold::kHeldElsewhere) {
    KitWriteLine(kit, "You are already in the market on another node.");
    EndProgram(0, EndCause::kRefused);
  }
  const ConsoleLine say_on_console = ConsoleNoteWriter(kit.Screen);
  // The hold's opening, made just now, is the look for the file that the lock asks first; after
  // a wait, or without a hold, the lock looks itself.
  RequireFileFound(run.Files, run.PlayerFile,
                   hold == RecordHold::kHeld || FileExists(env, run.PlayerFile), say_on_console);
  run.PlayerFileLocked = true;
  ReadPlayerRecord(run);
  run.BankFile = RequireFileAnyCase(run.Files, BankFileName(run.ProgramDir), say_on_console);
  // A save that a killed run of this player left half done is finished before the records count.
  if (FinishInterruptedSave(run)) ReadPlayerRecord(run);
  ReadBankRecord(run);

  MarketVisit visit{run, kit};
  return Entrance(visit);
}

int StartUp(int argc, char** argv) {
  // The run's seams, on the real system, and what outlives the exit procedures: the run they
  // save and the kit they still write through.
  SystemClock clock;
  SystemFiles files;
  Env env(clock, files);
  Console console(env);
  const std::unique_ptr<DoorBackend> line = NewRealLine(console);
  Kit kit(console, *line);
  Run run(env);
  return RunProgram(
      [&](ExitProcedures& exits) {
        // The last exit procedure: what the console still holds comes before any run-time error
        // report, which is shown only where no caller may see it (the note has it in the log).
        exits.Install([&console](ProgramEnding& ending) {
          ConsoleFlush(console);
          if (CurrentConsoleViewer(console) == ConsoleViewer::kCaller) ending.Fault.reset();
        });
        PrepareStandardStreams(env.Signals);
        env.Notes.Write = [&console](std::string_view text) { SysopNote(console, text); };
        if (argc < 2) ShowUsage(console);
        const std::string_view word = argv[1];
        if (word == "--help" || word == "-h") {
          Say(STDOUT_FILENO, std::string(kVersionLine).append(kCommandLines), 0);
        }
        if (word == "--version") Say(STDOUT_FILENO, kVersionLine, 0);
        if (UpperText(word) == "CHECK") CheckMode(argc, argv);
        run.ProgramDir = ProgramDirectory(env, argv[0]);
        if (UpperText(word) == "CONFIG") SetupScreen(console, run.ProgramDir);
        if (!IsNodeNumber(word)) Say(STDERR_FILENO, kCommandLines, kUsageExitCode);
        return DoorMode(run, kit, exits, word, argc > 2 ? argv[2] : "");
      },
      &env.Signals);
}

}  // namespace quill
