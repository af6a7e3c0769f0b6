/*
 * Plays a caller's keyboard from a string and keeps what is written as text. Both kinds of read
 * advance one position through NextKey, which, once the script is used up, throws the stored
 * exception or ends the program.
 */
#include "testing/scripted_door.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "base/program_end.h"

namespace quill::testing {

const std::string& EmptyControlFile() {
  struct File {
    std::string Path = "/tmp/quill-control-XXXXXX";
    File() {
      const int fd = ::mkstemp(Path.data());
      if (fd < 0) throw std::runtime_error("mkstemp failed");
      ::close(fd);
    }
    ~File() { ::unlink(Path.c_str()); }
  };
  static const File file;
  return file.Path;
}

void ScriptedDoor::Script(std::string_view keys, std::exception_ptr at_end) {
  keys_ = std::string(keys);
  next_ = 0;
  at_end_ = std::move(at_end);
  transcript_.clear();
  ended_ = false;
}

char ScriptedDoor::NextKey() {
  if (next_ >= keys_.size()) {
    if (at_end_) std::rethrow_exception(at_end_);
    transcript_ += "{DROP}";
    EndProgram(0, EndCause::kLineDropped);
  }
  return keys_[next_++];
}

void ScriptedDoor::SetColor(int color) {
  // The index is the colour: '?' only fills place 0, so 10 picks '0' and 15 picks '%'.
  static constexpr char kCodes[] = "?1234567890!@#$%";
  if (color >= 1 && color <= 15) {
    transcript_ += '`';
    transcript_ += kCodes[color];
  } else {
    transcript_ += "`{" + std::to_string(color) + "}";
  }
}

std::string ScriptedDoor::ReadLine() {
  std::string line;
  // The '\r' is consumed but not kept; keys that run out in mid-line leave no echo.
  for (char key; (key = NextKey()) != '\r';) line += key;
  transcript_ += line + '\n';
  return line;
}

}  // namespace quill::testing
