/*
 * Builds file paths by joining a run's directories with fixed names, and looks up the case on each
 * call of a path function, while the name functions leave the spelling alone. HostDir is joined
 * without a separator and so must end in '/', whereas ProgramDir gets one added.
 */
#include "hostfiles/host_paths.h"

#include "base/file_case.h"
#include "hostfiles/run.h"

namespace quill {

std::string NodeInfoName(const Run& run) { return run.HostDir + "info." + run.NodeNumber; }
std::string NodeInfoPath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, NodeInfoName(run));
}
std::string NodeControlName(const Run& run) {
  return run.HostDir + "node" + run.NodeNumber + ".dat";
}
std::string PlayerFileName(const Run& run) { return run.HostDir + "player.dat"; }
std::string PlayerFilePath(const Run& run) {
  // A PlayerFile already set in the run wins and is returned as it stands, with no case lookup.
  return run.PlayerFile.empty() ? ResolveFileCase(run.Environment.Files, PlayerFileName(run))
                                : run.PlayerFile;
}
std::string NewsFilePath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, run.HostDir + "lognow.txt");
}
std::string BankFileName(const std::string& program_dir) { return program_dir + "/bank.dat"; }
std::string BankFilePath(FileSystem& files, const std::string& program_dir) {
  return ResolveFileCase(files, BankFileName(program_dir));
}
std::string BankFilePath(const Run& run) {
  // BankFile takes precedence in the same way.
  return run.BankFile.empty() ? BankFilePath(run.Environment.Files, run.ProgramDir) : run.BankFile;
}
std::string NamesFilePath(const Run& run) {
  return ResolveFileCase(run.Environment.Files, run.ProgramDir + "/names.txt");
}

}  // namespace quill
