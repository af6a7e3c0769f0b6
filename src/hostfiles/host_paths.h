// Where the module's files are. HostDir is the host game's directory as the command line gives
// it (ending with '/'); ProgramDir the directory of the executable, without a trailing '/'. Each
// path is resolved for case (base/file_case.h).
#pragma once

#include <string>

namespace quill {

extern std::string ProgramDir;
extern std::string HostDir;
extern std::string NodeNumber;  // as text, used only in file names

std::string NodeInfoPath();     // HostDir + "info." + NodeNumber
std::string NodeControlPath();  // HostDir + "node" + NodeNumber + ".dat"
std::string PlayerFilePath();   // HostDir + "player.dat"
std::string NewsFilePath();     // HostDir + "lognow.txt"
std::string BankFilePath();     // ProgramDir + "/bank.dat"
std::string NamesFilePath();    // ProgramDir + "/names.txt"

}  // namespace quill
