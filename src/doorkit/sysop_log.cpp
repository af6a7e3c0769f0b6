#include "doorkit/sysop_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "base/env.h"
#include "doorkit/local_console.h"
#include "doorkit/shown_text.h"

namespace quill {
namespace {

// A note is a line; a longer one (a path of thousands of characters) is cut.
constexpr size_t kNoteChars = 400;

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return stamp;
}

void AppendToLog(const std::string& node, std::string_view shown) {
  std::string line = Stamp() + (node.empty() ? std::string() : " node " + node) + ": ";
  for (char c : shown) line += Cp437ToUtf8(static_cast<unsigned char>(c));
  line += '\n';
  const int fd = ::open(kSysopLogName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // One write, so that notes of nodes that end at the same moment never mix within a line.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

void SysopNote(Env& env, std::string_view text) {
  const std::string shown = ShownText(text, Charset::kUtf8, kNoteChars);
  if (TerminalStream* screen = SysopNoteScreen()) {
    StreamText(*screen, shown);
    StreamLineEnd(*screen);
    // The console goes out with the console's next output; a standard error of its own has none.
    if (screen != &ConsoleStream()) StreamFlush(*screen);
  }
  AppendToLog(env.Notes.Node, shown);
}

void SetSysopNoteNode(Env& env, std::string_view node) {
  env.Notes.Node = ShownText(node, Charset::kUtf8, 20);
}

std::string QuotedLine(std::string_view line) {
  std::string quoted(1, '"');
  quoted += ShownText(line, Charset::kCp437, kQuotedChars);
  quoted += '"';
  return quoted;
}

}  // namespace quill
