// File names of either case. A host game installed from DOS often carries upper-case names
// (PLAYER.DAT, NODE1.DAT): where a file named in lower case does not exist, the file of the same
// directory whose name differs only in case is used.
#pragma once

#include <string>

#include "base/file_system.h"

namespace quill {

// The path itself if it exists, else a file of the same directory whose name differs only in
// case, else the path unchanged.
std::string ResolveFileCase(FileSystem& files, const std::string& path);

}  // namespace quill
