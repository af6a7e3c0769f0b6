// The sysop log, where the run's notes for the sysop go (base/note_sink.h): why a run could not
// start or ended with an error, what in the node's files is wrong, and how each run ended. The
// caller never sees them; the sysop finds each in QUILLABY.LOG in the current directory (beside
// ERROR.LOG), and on the local console where that is the sysop's alone. Where QUILLABY.LOG
// cannot be written, or is no regular file (a symbolic link is never followed), the note goes to
// the system log, and to the local console where the sysop may see it (LOCAL too).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace quill {

struct Console;
struct Env;

constexpr const char* kSysopLogName = "QUILLABY.LOG";
// Where syslog(3) sends, and journald listens.
constexpr const char* kSystemLogSocket = "/dev/log";
// How much of a file's line a note quotes.
constexpr size_t kQuotedChars = 40;

// Shows the note where the sysop sees it and adds it to the log, with the date, the time and the
// node. The text is cleaned of every control first (paths as the system has them, UTF-8).
// Never fails and never waits: where neither log takes it, the note is lost.
void SysopNote(Console& console, std::string_view text);
// As SysopNote; true where QUILLABY.LOG took the note.
bool SysopNoteLogged(Console& console, std::string_view text);
// As SysopNote, never shown on a console: the line a run leaves at its end.
void SysopLogLine(Env& env, std::string_view text);
// The date and time as the log's lines give them: "2026-12-22 12:06:34".
std::string LogTime(std::time_t at);
// Sends the message to the system log listening on the socket, as user.err from QUILLABY: the
// text follows the program's name and process ("QUILLABY[pid]" + text); false where it is not
// taken at once.
bool SystemLogNote(const std::string& socket_path, std::string_view text);
// The node the log's lines name; empty outside door mode.
void SetSysopNoteNode(Env& env, std::string_view node);
// A line of a file as a note quotes it: in double quotes, cleaned, cut short.
std::string QuotedLine(std::string_view line);

}  // namespace quill
