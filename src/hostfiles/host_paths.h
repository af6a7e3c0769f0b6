// Where the run's files are: the host game's files in its directory, the module's own beside the
// executable. Each path is resolved for case (base/file_case.h).
#pragma once

#include <string>

#include "base/file_system.h"

namespace quill {

struct Run;

std::string NodeInfoPath(const Run& run);  // HostDir + "info." + NodeNumber
// The names as the module gives them, for a reader that tries them as they are first and
// resolves the case only where that finds nothing (base/file_case.h).
std::string NodeInfoName(const Run& run);
std::string NodeControlName(const Run& run);  // HostDir + "node" + NodeNumber + ".dat"
std::string PlayerFilePath(const Run& run);   // HostDir + "player.dat"
std::string PlayerFileName(const Run& run);   // as named, before case is resolved
std::string NewsFilePath(const Run& run);     // HostDir + "lognow.txt"
std::string BankFilePath(FileSystem& files, const std::string& program_dir);  // + "/bank.dat"
std::string BankFileName(const std::string& program_dir);  // as named, before case is resolved
std::string BankFilePath(const Run& run);                  // BankFilePath(ProgramDir)
std::string NamesFilePath(const Run& run);                 // ProgramDir + "/names.txt"

}  // namespace quill
