// The node control file: the kit's settings for one node, one setting a line, `KEYWORD [value]`.
// Keywords in any case; ';' starts a comment that runs to the line's end; blanks around keywords
// and values do not count. A value the keyword does not accept stops the kit's start; so does an
// unknown keyword in a file that names no mode (it may be the mode, misspelt), and so does a word
// a letter or two from a keyword; elsewhere an unknown keyword is a warning for the sysop.
//
//   LOCAL                 the caller sits at the local console
//   STDIO                 the caller is on standard input and output; the console is stderr
//   SOCKET <fd>           the caller is on an inherited, connected socket
//   (none of the three)   a DOOR32.SYS telnet socket with its handle, else STDIO where a drop
//                         file is named, LOCAL where none is
//   TELNET ON|OFF         speak telnet on the connection (default ON for SOCKET, OFF for STDIO)
//   CHARSET CP437|UTF8    what the caller's terminal expects
//   ANSI ON|OFF           colour and cursor sequences, or plain text
//   STATUSLINE ON|OFF     the status line on the local console
//   TIMELIMIT <minutes>   the caller's time in the door
//   INACTIVITY <seconds>  how long the kit waits for a key (0 = for ever)
//   DROPFILE <path>       the BBS's drop file (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF)
//   NAME <text>           the caller's name where there is no drop file
//   NODE <number>         the node shown in the status line
//   SYSOPKEYS ON|OFF      the sysop's keys on the local keyboard
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/drop_file.h"
#include "doorkit/terminal_stream.h"

namespace quill {

// The most a control file may hold: a few dozen settings and their comments take a few hundred
// bytes.
constexpr size_t kControlFileBound = 64 * 1024;

enum class LineMode { kLocal, kStdio, kSocket };

struct KitSettings {
  // From the control file (and the drop file it names).
  std::optional<LineMode> Mode;  // no value: from the drop file, else LOCAL
  int SocketFd = -1;
  std::optional<bool> Telnet;
  std::optional<Charset> TextCharset;
  std::optional<bool> Ansi;
  bool StatusLine = true;
  std::optional<int> TimeLimitMinutes;
  std::optional<int> DropFileSecondsLeft;  // the drop file's time, where TIMELIMIT is not set
  int InactivitySeconds = 300;
  std::string DropFile;
  std::string CallerName;
  std::string Node;
  std::optional<bool> SysopKeys;

  // Set by the module after the kit has started.
  int StatusForeground = 7;
  int StatusBackground = 0;
  std::string TimeoutText;
  std::string ProgramName;
  bool LocalAnsi = false;
};

// What the drop file tells where the control file says nothing: the line (a DOOR32.SYS telnet
// socket with its handle, else standard input and output, never the local console), the
// caller's name, the node, ANSI and the time left.
void ApplyDropFile(const DropFileInfo& drop_file, KitSettings& settings);

// The seconds the caller has in the door: TIMELIMIT, else the drop file's; nothing: no limit.
std::optional<int64_t> SecondsLeft(const KitSettings& settings);

// The longest name and node text the kit keeps (the status line shows less).
constexpr size_t kMaxNameChars = 60;
constexpr size_t kMaxNodeChars = 10;

// The settings of a control file's content. On a line the kit cannot take, returns nothing and
// says in *error which line, what it holds and what is accepted, and puts in *seen what the
// other lines set (the mode they name, say); the unknown keywords it goes on without are added
// to *warnings, each with its line. A word a letter or two from a keyword (DROPFLIE) is such a
// line, naming the keyword it resembles.
std::optional<KitSettings> ParseControlFile(std::string_view content, std::string* error,
                                            std::vector<std::string>* warnings = nullptr,
                                            KitSettings* seen = nullptr);

}  // namespace quill
