// File names of either case. A host game installed from DOS often carries upper-case names
// (PLAYER.DAT, NODE1.DAT): where a file named in lower case does not exist, the file of the same
// directory whose name differs only in case is used.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/file_system.h"

namespace quill {

// The path itself if it exists, else a file of the same directory whose name differs only in
// case, else the path unchanged.
std::string ResolveFileCase(FileSystem& files, const std::string& path);

// A use of a file that may be named in another case: attempt on *path as it is first, so that a
// file there by that name costs no look beyond the use's own, and where that fails on the name
// ResolveFileCase finds, if it is another. *path becomes the name tried last; true where an
// attempt succeeded.
bool TryAnyCase(FileSystem& files, std::string* path,
                const std::function<bool(const std::string& path)>& attempt);

// ReadBoundedFile (base/bounded_file.h) of the file by that name in any case (TryAnyCase).
int ReadBoundedFileAnyCase(FileSystem& files, std::string* path, size_t bound,
                           std::string* content);

}  // namespace quill
