// Existence checks and the lock files that nodes share.
//
// The lock of a data file is an empty file beside it whose name is the data file's with its last
// character replaced by 'X' (player.dat: player.daX). Its presence means that some run holds the
// lock. A run waits for a present lock in polls of 50 ms and breaks it (removes it) after the
// ninth, and again after every further nine while one is there; the lock is created
// exclusively, so two runs never both take it at the same moment. A signal that ends the run
// ends the wait.
//
// Creating and deleting a lock file are not tested on the spot: a failure is held in the
// CheckedFiles and reported by the next checked file operation, and a wait that cannot break a lock
// (it is no regular file, or it cannot be removed) ends there.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quill {

struct CheckedFiles;
struct Env;

constexpr int kLockPollMs = 50;
constexpr int kLockBreakPolls = 9;

// True for a file of any kind but a directory.
bool FileExists(Env& env, const std::string& path);
// The lock file's path for a data file's path.
std::string LockFilePath(const std::string& path);
// Says a line on the local console: the floor that owns the console hands its writer in.
using ConsoleLine = std::function<void(std::string_view line)>;

// A missing file: named through say_on_console and in error.log, and the program ends with exit
// code 0. Otherwise takes the file's lock, waiting for it as above.
void RequireFile(CheckedFiles& files, const std::string& path, const ConsoleLine& say_on_console);
// As RequireFile for a name that may come in another case: the look for the file is the one that
// resolves the case (base/file_case.h). Returns the name found.
std::string RequireFileAnyCase(CheckedFiles& files, std::string name,
                               const ConsoleLine& say_on_console);
// RequireFile once the look for the file is made: there is what FileExists(path) found, or an
// opening of the path just made.
void RequireFileFound(CheckedFiles& files, const std::string& path, bool there,
                      const ConsoleLine& say_on_console);
// Takes the file's lock where no lock file is there, not waiting; false where one is (of any
// kind, a link included). A lock file that cannot be created is held as an error, as
// RequireFile holds it.
bool TryTakeLock(CheckedFiles& files, const std::string& path);
void ReleaseLock(CheckedFiles& files, const std::string& path);
void DeleteIfExists(CheckedFiles& files, const std::string& path);

}  // namespace quill
