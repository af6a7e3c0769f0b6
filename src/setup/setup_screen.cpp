// The setup screen on the local console: the host game's directory, the registration, and the
// menu that offers to remove it again.
#include "setup/setup_screen.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/dos_error.h"
#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "hostfiles/checked_file.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "setup/module_list.h"
#include "text/color_text.h"

namespace quill {
namespace {

// The console's line input takes no more.
constexpr size_t kMaxPathLength = 126;
// The key with code 255; the console also gives it when its input has ended.
constexpr int kKey255 = 255;

// The working directory as an absolute path ending in '/': the path that an empty line takes.
std::string WorkingDirectory(Env& env) {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) {
    RaiseRunTimeError(env, DosErrorFromErrno(errno), __builtin_return_address(0),
                      std::string("finding the working directory: ") + std::strerror(errno));
  }
  std::string directory(path);
  if (!directory.ends_with('/')) directory += '/';
  return directory;
}

// Asks until the directory holds a module list; returns it ending in '/'.
std::string AskHostPath(Console& console) {
  Env& env = console.Environment;
  const std::string default_path = WorkingDirectory(env);
  for (;;) {
    LocalWriteLn(console, "");
    LocalWrite(console, "  `2Please enter your KELD path `0(`$" + default_path + "`0)`!:`% ");
    std::string path = ConsoleReadLine(console, kMaxPathLength);
    // Without a console there is nobody to ask again.
    if (path.empty() && ConsoleInputEnded(console)) EndProgram(0);
    if (path.empty()) path = default_path;
    LocalWriteLn(console, "");
    LocalWrite(console, "`2Path is...");
    if (!path.ends_with('/')) path += '/';
    const std::string list_path = ModuleListPath(env.Files, path);
    if (FileExists(env, list_path)) {
      LocalWriteLn(console, "`0VERIFIED!");
      return path;
    }
    LocalWriteLn(console, "`4INVALID");
    // The path is shown as typed, never read as colour codes.
    ConsoleWriteLine(console, list_path + " is not there: KELD's module list, in its directory");
  }
}

void WaitForMore(Console& console) {
  LocalWriteLn(console, "`2<`0MORE`2>");
  ConsoleReadKey(console);
}

// The bank needs its file to exist; an empty one holds no player's record yet. It is made only
// where nothing is: a symbolic link to nowhere, or anything put there since the look, is left as
// it is and ends the setup with "file access denied".
void CreateBankFileIfMissing(CheckedFiles& files, const std::string& program_dir) {
  const std::string path = BankFilePath(files.Environment.Files, program_dir);
  if (!FileExists(files.Environment, path)) CheckedFile::CreateExclusive(files, path).Close();
}

void Register(Console& console, CheckedFiles& files, const std::string& program_dir,
              const std::string& host_path) {
  Env& env = files.Environment;
  CreateBankFileIfMissing(files, program_dir);
  const std::string list_path = ModuleListPath(env.Files, host_path);
  const std::optional<ModuleList> registered =
      ListWithEntry(ReadModuleList(files, list_path), EntryCommandLine(program_dir, host_path));
  if (!registered) return;  // registered before: nothing written, nothing shown
  WriteModuleList(files, list_path, *registered);
  LocalWriteLn(console, "");
  LocalWriteLn(console, "`%Installed!");
  LocalWriteLn(console, "");
  WaitForMore(console);
}

void Unregister(Console& console, CheckedFiles& files, const std::string& host_path) {
  Env& env = files.Environment;
  const std::string list_path = ModuleListPath(env.Files, host_path);
  const std::optional<ModuleList> removed = ListWithoutEntry(ReadModuleList(files, list_path));
  if (!removed) {
    LocalWriteLn(console, "The Quillabyrne has not been installed yet!");
    EndProgram(0);
  }
  WriteModuleList(files, list_path, *removed);
  LocalWriteLn(console, "`%Uninstalled!");
  WaitForMore(console);
}

[[noreturn]] void Menu(Console& console, CheckedFiles& files, const std::string& host_path) {
  for (;;) {
    ConsoleClearScreen(console);
    LocalWriteLn(console, "`0(`2U`0)`2ninstall Quillabyrne");
    LocalWriteLn(console, "`0(`2Q`0)`2uit CONFIG");
    switch (ConsoleReadKey(console)) {
      case 'Q':
      case 'q':
      case kKey255:
        EndProgram(0);
      case 'U':
      case 'u':
        Unregister(console, files, host_path);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void SetupScreen(Console& console, const std::string& program_dir) {
  ConsoleClearScreen(console);
  LocalWriteLn(console, "`%The `4Ashen Wyrm`% Quillabyrne Setup!");
  LocalWriteLn(console, "");
  const std::string host_path = AskHostPath(console);
  CheckedFiles files(console.Environment);
  Register(console, files, program_dir, host_path);
  Menu(console, files, host_path);
}

}  // namespace quill
