// File names of either case. A host game installed from DOS often carries upper-case names
// (PLAYER.DAT, NODE1.DAT): where a file named in lower case does not exist, the file of the same
// directory whose name differs only in case is used.
#pragma once

#include <cstddef>
#include <string>

#include "base/file_system.h"

namespace quill {

// The path itself if it exists, else a file of the same directory whose name differs only in
// case, else the path unchanged.
std::string ResolveFileCase(FileSystem& files, const std::string& path);

// ReadBoundedFile (base/bounded_file.h) of the file ResolveFileCase finds, the path tried as it
// is first: a file there by that name costs no look beyond its own open. *path becomes the name
// read, or the last one tried.
int ReadBoundedFileAnyCase(FileSystem& files, std::string* path, size_t bound,
                           std::string* content);

}  // namespace quill
