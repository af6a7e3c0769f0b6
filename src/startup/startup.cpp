#include "startup/startup.h"

#include <limits.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "base/dos_error.h"
#include "base/plain_text.h"
#include "base/program_end.h"
#include "base/sysop_notes.h"
#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"
#include "doorkit/standard_streams.h"
#include "doorkit/sysop_note.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_journal.h"
#include "market/market_square.h"
#include "setup/setup_screen.h"
#include "startup/save_on_exit.h"
#include "text/color_text.h"

namespace quill {
namespace {

// "/a/b/QUILLABY": "/a/b"; "/QUILLABY": "", the root without its '/'.
std::string DirectoryOf(std::string path) {
  path.resize(path.rfind('/'));
  return path;
}

void ShowUsage() {
  LocalWriteLn("`%The `4Ashen Wyrm `%Quillabyrne!");
  LocalWriteLn("");
  LocalWriteLn("`%You must run this with the CONFIG parameter to configure.");
  LocalWriteLn("Otherwise just run it through KELD.");
  ConsolePause(1000);
  EndProgram(0);
}

// The executable's directory, or a run-time error that says why there is none: never the
// current directory or the root by accident, where a bank.dat would be another's.
[[gnu::noinline]] std::string ProgramDirectory(const char* argv0) {
  std::optional<std::string> directory = ExecutableDirectory(argv0);
  if (!directory) {
    RaiseRunTimeError(kPathNotFound, __builtin_return_address(0),
                      "finding the program's directory: there is no /proc/self/exe, and the "
                      "program was not started by a path");
  }
  return std::move(*directory);
}

}  // namespace

void DoorMode(Run& run, ExitProcedures& exits, DoorBackend& backend, std::string_view node,
              std::string_view host_dir) {
  run.HostDir = host_dir;
  run.NodeNumber = node;
  SetSysopNoteNode(run.NodeNumber);
  // The caller may be on this terminal: until the kit knows, notes go only where it is not.
  ConsoleMayBeCallersScreen(true);
  ReadNodeInfo(run);

  KitStart(NodeControlPath(run), backend, exits);
  KitSetLocalAnsi(true);
  KitSetStatusColors(14, 1);
  KitSetTimeoutText("**** TIMEOUT ****");
  KitSetProgramName("The Quillabyrne");

  InstallSaveOnExit(run, exits);

  RequireFile(PlayerFilePath(run), ConsoleNote);
  run.PlayerFileLocked = true;
  ReadPlayerRecord(run);
  RequireFile(BankFilePath(run.ProgramDir), ConsoleNote);
  // A save that a killed run of this player left half done is finished before the records count.
  if (FinishInterruptedSave(run)) ReadPlayerRecord(run);
  ReadBankRecord(run);

  Entrance(run);
}

std::optional<std::string> DirectoryOfStartPath(const char* path) {
  if (path == nullptr || std::strchr(path, '/') == nullptr) return std::nullopt;
  if (char* resolved = ::realpath(path, nullptr)) {
    const std::string real = resolved;
    std::free(resolved);
    return DirectoryOf(real);
  }
  // A directory on the way that may not be read: the path as it was given, made absolute.
  if (path[0] == '/') return DirectoryOf(path);
  char* current = ::getcwd(nullptr, 0);
  if (current == nullptr) return std::nullopt;
  const std::string absolute = std::string(current) + "/" + path;
  std::free(current);
  return DirectoryOf(absolute);
}

std::optional<std::string> ExecutableDirectory(const char* argv0, const char* exe_link) {
  // The kernel's link names the executable by its full path, every link in it resolved.
  char path[PATH_MAX];
  const ssize_t n = ::readlink(exe_link, path, sizeof path);
  if (n > 0 && n < static_cast<ssize_t>(sizeof path) && path[0] == '/') {
    return DirectoryOf(std::string(path, static_cast<size_t>(n)));
  }
  // Without /proc: the path the program was started by, the kernel's own first.
  for (const char* started : {reinterpret_cast<const char*>(::getauxval(AT_EXECFN)), argv0}) {
    if (std::optional<std::string> directory = DirectoryOfStartPath(started)) return directory;
  }
  return std::nullopt;
}

int StartUp(int argc, char** argv) {
  Run run;  // outlives the exit procedures, which save it
  return RunProgram([&](ExitProcedures& exits) {
    // The last exit procedure: what the console still holds comes before any run-time error
    // report.
    exits.Install([](ProgramEnding&) { ConsoleFlush(); });
    PrepareStandardStreams();
    UseSysopNoteWriter(SysopNote);
    if (argc < 2) ShowUsage();
    run.ProgramDir = ProgramDirectory(argv[0]);
    if (UpperText(argv[1]) == "CONFIG") SetupScreen(run.ProgramDir);
    DoorMode(run, exits, RealDoorBackend(), argv[1], argc > 2 ? argv[2] : "");
  });
}

}  // namespace quill
