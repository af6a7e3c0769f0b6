// The names of the kids sold at the rare items shop, and their announcement in the host game's
// daily news.
//
// names.txt beside the program (NamesFilePath(run)), text lines, never written by the module:
//   line 1          the count N, a number line
//   lines 2..N + 1  one name each, used unchanged (colour codes reach the screen and the news),
//                   cut to 255 characters
// A kid is named after line k + 1, k drawn from 1 to N with equal chances by a generator seeded
// afresh from the time of day; a count of 0 or below draws k = 1. A count beyond the lines
// present can draw past the last one: an empty name.
//
// lognow.txt in the host directory, the host game's daily news, only ever appended to (never
// created or truncated). Each kid adds two CR LF lines, in one write so that no other node's lines
// fall between them:
//   "  `5" <display name> "`2 bought a kid named `!" <kid's name> "`2 from `6Carl."
//   "`." 32 blanks "`2-`0=`2-`0=`2-`0=`2-"
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace quill {

// The most names.txt may hold: thousands of names.
constexpr size_t kNamesFileBound = 1024 * 1024;

struct Env;
struct Run;

// A name from names.txt; a missing file, one that is not a regular file of at most
// kNamesFileBound bytes, or a malformed count is a run-time error.
std::string DrawKidName(Run& run);
// The name that random draws from a names list's content; file_name names it in the cause of
// a run-time error.
std::string KidNameFromList(Env& env, std::string_view content, std::mt19937& random,
                            std::string_view file_name = "names.txt");

// Appends the kid's two lines to lognow.txt; a missing file is a run-time error.
void AnnounceKid(Run& run, std::string_view kid_name);

}  // namespace quill
