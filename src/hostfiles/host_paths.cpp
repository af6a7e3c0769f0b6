/*
 * Builds the paths of the host game's and the module's files from the run's directories and node
 * number, resolving each for case on every call. A player or bank file path already set in the run
 * is returned as it stands instead. HostDir is joined without a separator and so must end in one,
 * while ProgramDir gets its slash here.
 */
#include "hostfiles/host_paths.h"

#include "base/file_case.h"
#include "hostfiles/run.h"

namespace quill {

std::string NodeInfoPath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, run.HostDir + "info." + run.NodeNumber);
}
std::string NodeControlPath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, run.HostDir + "node" + run.NodeNumber + ".dat");
}
std::string PlayerFilePath(const Run& run) {
  return run.PlayerFile.empty() ? ResolveFileCase(run.Environment.Files, run.HostDir + "player.dat")
                                : run.PlayerFile;
}
std::string NewsFilePath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, run.HostDir + "lognow.txt");
}
std::string BankFilePath(FileSystem& files, const std::string& program_dir) {
  return ResolveFileCase(files, program_dir + "/bank.dat");
}
std::string BankFilePath(const Run& run) {
  return run.BankFile.empty() ? BankFilePath(run.Environment.Files, run.ProgramDir) : run.BankFile;
}
std::string NamesFilePath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, run.ProgramDir + "/names.txt");
}

}  // namespace quill
