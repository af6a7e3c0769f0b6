#include "testing/scripted_door.h"

#include "base/program_end.h"

namespace quill::testing {

void ScriptedDoor::Script(std::string_view keys) {
  keys_ = std::string(keys);
  next_ = 0;
  transcript_.clear();
}

char ScriptedDoor::NextKey() {
  if (next_ >= keys_.size()) {
    transcript_ += "{DROP}";
    EndProgram(0);
  }
  return keys_[next_++];
}

void ScriptedDoor::SetColor(int color) {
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
  for (char key; (key = NextKey()) != '\r';) line += key;
  transcript_ += line + '\n';
  return line;
}

}  // namespace quill::testing
