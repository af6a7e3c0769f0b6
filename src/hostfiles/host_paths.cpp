#include "hostfiles/host_paths.h"

#include "base/file_case.h"

namespace quill {

std::string ProgramDir;
std::string HostDir;
std::string NodeNumber;

std::string NodeInfoPath() { return ResolveFileCase(HostDir + "info." + NodeNumber); }
std::string NodeControlPath() { return ResolveFileCase(HostDir + "node" + NodeNumber + ".dat"); }
std::string PlayerFilePath() { return ResolveFileCase(HostDir + "player.dat"); }
std::string NewsFilePath() { return ResolveFileCase(HostDir + "lognow.txt"); }
std::string BankFilePath() { return ResolveFileCase(ProgramDir + "/bank.dat"); }
std::string NamesFilePath() { return ResolveFileCase(ProgramDir + "/names.txt"); }

}  // namespace quill
