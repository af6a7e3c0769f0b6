// The BBS's drop file: the caller's names, time and terminal as the BBS hands them to a door.
// The format is told by the last component of the file name, in any case. Lines end in LF or
// CR LF; blanks around a line are ignored, and so are lines after the last one the kit reads.
//
// DOOR32.SYS, 11 lines:
//    1 comm type: 0 local, 1 serial, 2 telnet      7 alias
//    2 comm or socket handle                       8 security level
//    3 baud rate                                   9 minutes left
//    4 BBS software name ("WWIV 5.9": line 9 then holds seconds)
//    5 user record number                         10 emulation: 0 ASCII, 1 ANSI, 2 AVATAR,
//    6 real name                                     3 RIP, 4 MaxGfx
//                                                 11 node number
// DOOR.SYS, 52 lines (31 in the older form, which ends after line 31 and has no alias); the
// lines the kit reads:
//    1 COM port, "COM0:" when local               18 seconds left
//    4 node number                                19 minutes left (read where line 18 is no number)
//   10 real name                                  20 graphics: "GR", "RIP", "NG" or "7E"
//                                                 36 alias (52-line form)
// DORINFOx.DEF (x the node, DORINFO1.DEF on a single node), 13 lines:
//    1 BBS name                                    8 caller's last name
//    2 sysop's first name                          9 caller's city
//    3 sysop's last name                          10 graphics: 0 ASCII, 1 ANSI, 2 AVATAR
//    4 COM port, "COM0" when local                11 security level
//    5 baud rate ("38400 BAUD,N,8,1")             12 minutes left
//    6 networked                                  13 FOSSIL: -1 yes, 0 no
//    7 caller's first name
// Every graphics mode but plain ASCII is taken as ANSI: the AVATAR, RIP and MaxGfx terminals
// all read ANSI colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/file_system.h"

namespace quill {

// The most a drop file may hold: the longest, DOOR.SYS, has 52 short lines.
constexpr size_t kDropFileBound = 64 * 1024;
// The longest name and node text kept of a drop file.
constexpr size_t kMaxDropNameChars = 60;
constexpr size_t kMaxDropNodeChars = 10;

struct DropFileInfo {
  // Names and node are cleaned of controls and cut short (shown_text.h).
  std::string Alias;     // the name the caller goes by; the only name given where there is no alias
  std::string RealName;  // empty where the file gives no real name (DORINFOx.DEF)
  std::optional<int> SecondsLeft;
  std::optional<bool> Ansi;  // nothing where the file's graphics mode is none of the known ones
  std::string Node;          // as the file writes it; may be empty
  // DOOR32.SYS's comm type and handle (nothing for a negative or blank handle); DOOR.SYS and
  // DORINFOx.DEF only tell a local caller (comm type 0) by COM port 0.
  std::optional<int> CommType, CommHandle;
};

// What the kit takes from a drop file's content. A name the kit does not know, a file that ends
// before a line the kit reads, or a malformed number where the kit needs one: nothing, and in
// *error a message naming the file and the line.
std::optional<DropFileInfo> ParseDropFile(std::string_view file_name, std::string_view content,
                                          std::string* error);

// As ParseDropFile, reading the file at path (or one of the same directory whose name differs
// only in case). A file that cannot be read, that is not a regular file or that is larger than
// kDropFileBound: nothing, and the file and the reason in *error.
std::optional<DropFileInfo> ReadDropFile(FileSystem& files, const std::string& path,
                                         std::string* error);

}  // namespace quill
