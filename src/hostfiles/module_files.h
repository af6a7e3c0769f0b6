// Where the module's files are. HostDir is the host game's directory as the command line gives
// it (ending with '/'); ProgramDir the directory of the executable, without a trailing '/'.
//
// Host game files installed from DOS often carry upper-case names: where a file named here does
// not exist, a file of the same directory whose name differs only in case is used.
#pragma once

#include <string>

namespace quill {

extern std::string ProgramDir;
extern std::string HostDir;
extern std::string NodeNumber;  // as text, used only in file names

// The path itself if it exists, else a file of the same directory whose name differs only in
// case, else the path unchanged.
std::string ResolveFileCase(const std::string& path);

std::string NodeInfoPath();     // HostDir + "info." + NodeNumber
std::string NodeControlPath();  // HostDir + "node" + NodeNumber + ".dat"
std::string PlayerFilePath();   // HostDir + "player.dat"
std::string NewsFilePath();     // HostDir + "lognow.txt"
std::string BankFilePath();     // ProgramDir + "/bank.dat"
std::string NamesFilePath();    // ProgramDir + "/names.txt"

}  // namespace quill
