#include "doorkit/sysop_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "base/env.h"
#include "base/plain_text.h"
#include "doorkit/local_console.h"
#include "doorkit/shown_text.h"

namespace quill {
namespace {

// A note is a line; a longer one (a path of thousands of characters) is cut.
constexpr size_t kNoteChars = 400;

std::string Stamp(const char* format, std::time_t at = std::time(nullptr)) {
  std::tm local{};
  ::localtime_r(&at, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, format, &local);
  return stamp;
}

// The note as the log's line and the system log's message end: the node, then the text.
std::string NodeAndText(const std::string& node, std::string_view shown) {
  std::string line = node.empty() ? std::string() : " node " + node;
  line += ": ";
  for (char c : shown) line += Cp437ToUtf8(static_cast<unsigned char>(c));
  return line;
}

// False where the log is no regular file that can be written. The open never waits: a FIFO
// without a reader fails at once, and one with a reader, or a device, is closed unwritten. A
// symbolic link is never followed: a run as root would write another's file.
bool AppendToLog(Env& env, const std::string& note) {
  FileSystem& files = env.Files;
  const int fd = files.Open(
      kSysopLogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
      0666);
  if (fd < 0) return false;
  struct stat info {};
  bool written = false;
  if (files.Stat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const std::string line = LogTime(std::time(nullptr)) + note + "\n";
    // One write, so that notes of nodes that end at the same moment never mix within a line.
    written = files.Write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  files.Close(fd);
  return written;
}

// The shown text to the log, or to the system log where the log cannot take it.
bool Log(Env& env, std::string_view shown) {
  const std::string note = NodeAndText(env.Notes.Node, shown);
  const bool logged = AppendToLog(env, note);
  if (!logged) SystemLogNote(kSystemLogSocket, note);
  return logged;
}

}  // namespace

bool SystemLogNote(const std::string& socket_path, std::string_view text) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // user.err, the time as syslog writes it, the program's name and process.
  const std::string message = "<11>" + Stamp("%b %e %H:%M:%S") + " QUILLABY[" +
                              std::to_string(::getpid()) + "]" + std::string(text);
  // Without waiting: a system log that takes nothing now loses the note.
  const bool sent = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address),
                             sizeof address) == static_cast<ssize_t>(message.size());
  ::close(fd);
  return sent;
}

void SysopNote(Console& console, std::string_view text) { SysopNoteLogged(console, text); }

std::string LogTime(std::time_t at) { return Stamp("%Y-%m-%d %H:%M:%S", at); }

bool SysopNoteLogged(Console& console, std::string_view text) {
  const std::string shown = ShownText(text, Charset::kUtf8, kNoteChars);
  const bool logged = Log(console.Environment, shown);
  // A LOCAL caller sits at the sysop's terminal: the note shows there only when the log lost it.
  const ConsoleViewer viewer = CurrentConsoleViewer(console);
  if (viewer == ConsoleViewer::kSysop || (viewer == ConsoleViewer::kLocalCaller && !logged)) {
    // It goes out with the console's next output, through the line where the line has it.
    ConsoleWriteLine(console, shown);
  }
  return logged;
}

void SysopLogLine(Env& env, std::string_view text) {
  Log(env, ShownText(text, Charset::kUtf8, kNoteChars));
}

void SetSysopNoteNode(Env& env, std::string_view node) {
  env.Notes.Node = ShownText(node, Charset::kUtf8, 20);
}

std::string QuotedLine(std::string_view line) {
  std::string quoted(1, '"');
  quoted += ShownText(MarkNuls(line), Charset::kCp437, kQuotedChars);
  quoted += '"';
  return quoted;
}

}  // namespace quill
