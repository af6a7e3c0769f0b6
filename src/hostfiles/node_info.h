// The node information file info.<node> in the host directory, which the host game writes for
// the caller. Its first 14 lines are read in order, each as a number line or a text line
// (text_lines.h):
//
//   line  1 number  PlayerIndex: the caller's record number, the low 16 bits taken as unsigned
//   line  2 number   line  3 text   line  4 text   line  5 number
//   line  6 text    the caller's display name (for the daily news)
//   line  7 text     line  8 text   line  9 number line 10 number line 11 number
//   line 12 text     line 13 text   line 14 text
//
// The other lines belong to the host game and are only read to get past them; a number line
// must still hold a well-formed number (else run-time error 106).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

// The most info.<node> may hold: its 14 lines and whatever the host game writes after them.
constexpr size_t kNodeInfoBound = 64 * 1024;

struct Run;

// Reads info.<node> (NodeInfoName, its name in any case) into run.PlayerIndex and run.DisplayName;
// a file that is not a regular file of at most kNodeInfoBound bytes is a run-time error.
void ReadNodeInfo(Run& run);
// The same for a file's content; name is the file's, for the cause of a run-time error.
void ParseNodeInfo(std::string_view content, Run& run, std::string_view name = "info.N");

}  // namespace quill
