// Whole files of outside origin (the host game's, the BBS's, the sysop's) read into memory with a
// bound that fits their kind. Only a regular file is read: a FIFO would wait for a writer, a
// device such as /dev/zero never ends and a directory holds no text, so each is refused before a
// byte is read; a file larger than its bound is refused too, whether it was so at the start or
// grew while it was read.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include "base/file_system.h"

namespace quill {

// The failures of ReadBoundedFile that are not a system call's own errno.
constexpr int kNotRegularFile = EINVAL;  // a FIFO, a device or a socket
constexpr int kFileTooLarge = EOVERFLOW;

// Reads the file at path whole into *content if it is a regular file of at most bound bytes.
// Returns 0, or the failure: the errno of the open or the read, EISDIR for a directory,
// kNotRegularFile or kFileTooLarge. Never waits for anything but the disk.
// REQUIRES: bound < SIZE_MAX (one byte more than the bound is read to see a file past it).
int ReadBoundedFile(FileSystem& files, const std::string& path, size_t bound, std::string* content);

// A failure of ReadBoundedFile in words, for a message that names the file before it.
std::string FileReadFailureText(int error, size_t bound);

}  // namespace quill
