#include "testing/scripted_door.h"

#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"

namespace quill::testing {
namespace {

std::string g_keys;
size_t g_next = 0;
std::string g_transcript;

[[noreturn]] void Drop() {
  g_transcript += "{DROP}";
  EndProgram(0);
}

char NextKey() {
  if (g_next >= g_keys.size()) Drop();
  return g_keys[g_next++];
}

void Open(const KitSettings&) {}
void ClearScreen() { g_transcript += '\f'; }
void Write(std::string_view text) { g_transcript.append(text); }
void LineEnd() { g_transcript += '\n'; }

void SetColor(int color) {
  static constexpr char kCodes[] = "?1234567890!@#$%";
  if (color >= 1 && color <= 15) {
    g_transcript += '`';
    g_transcript += kCodes[color];
  } else {
    g_transcript += "`{" + std::to_string(color) + "}";
  }
}

char ReadKey() { return NextKey(); }

std::string ReadLine() {
  std::string line;
  for (char key; (key = NextKey()) != '\r';) line += key;
  g_transcript += line + '\n';
  return line;
}

void SetStatus(const KitSettings&) {}
void Flush() {}
void End() {}

constexpr DoorBackend kScriptedDoor{Open,    ClearScreen, Write,     LineEnd, SetColor,
                                    ReadKey, ReadLine,    SetStatus, Flush,   End};

}  // namespace

void UseScriptedDoor(std::string_view keys) {
  g_keys = std::string(keys);
  g_next = 0;
  g_transcript.clear();
  KitUseBackend(&kScriptedDoor);
}

void UseRealDoor() { KitUseBackend(nullptr); }

const std::string& Transcript() { return g_transcript; }

std::string_view UnreadKeys() { return std::string_view(g_keys).substr(g_next); }

}  // namespace quill::testing
