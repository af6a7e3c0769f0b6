// Keys from the caller and the local keyboard, and the typed line of the number reads.
#include <optional>

#include "doorkit/line.h"
#include "doorkit/local_keys.h"
#include "startup/clock.h"
#include "startup/program_end.h"

namespace quill {
namespace {

constexpr char kCtrlC = 3;
constexpr char kBackspace = 8;
constexpr char kDelete = 127;
// A typed line keeps at most this many characters; more are not echoed.
constexpr size_t kTypedLineMax = 255;

// Enter comes as CR, LF or CR LF: a LF right after a CR belongs to that CR's Enter.
bool IsLfOfEnter(char byte, bool& after_cr) {
  const bool lf_of_enter = byte == '\n' && after_cr;
  after_cr = byte == '\r';
  return lf_of_enter;
}

std::optional<char> TakeCallerKey() {
  std::string& input = g_line.caller_input;
  while (!input.empty()) {
    const char byte = input.front();
    input.erase(0, 1);
    if (!IsLfOfEnter(byte, g_line.caller_after_cr)) return byte;
  }
  return std::nullopt;
}

void ActOnSysopKey(SysopKey key) {
  switch (key) {
    case SysopKey::kAddTime:
      AddMinutes(g_line.timers, 5, NowMs());
      break;
    case SysopKey::kTakeTime:
      AddMinutes(g_line.timers, -5, NowMs());
      break;
    case SysopKey::kEject:
      CallerNotice("The SYSOP has terminated the game and is returning you to the BBS!");
      EndProgram(0);
    case SysopKey::kHangUp:
      if (g_line.console != &g_line.caller) g_line.caller_gone = true;
      EndProgram(0);
  }
}

std::optional<char> TakeKeyboardKey() {
  std::string& input = g_line.keyboard_input;
  while (!input.empty()) {
    const bool more_may_come = g_line.escape_wait_ends != 0 && NowMs() < g_line.escape_wait_ends;
    const LocalKey key = FirstLocalKey(input, more_may_come);
    if (key.kind == LocalKey::kIncomplete) return std::nullopt;
    g_line.escape_wait_ends = 0;
    input.erase(0, key.length);
    if (key.kind == LocalKey::kByte) {
      if (IsLfOfEnter(key.byte, g_line.keyboard_after_cr)) continue;
      if (key.byte == kCtrlC) EndProgram(255);  // Ctrl-Break at the local console
      return key.byte;
    }
    if (key.kind == LocalKey::kSysop && g_line.sysop_keys) ActOnSysopKey(key.sysop);
  }
  return std::nullopt;
}

char NextKey() {
  for (;;) {
    std::optional<char> key = TakeKeyboardKey();
    if (!key) key = TakeCallerKey();
    if (key) {
      NoteKey(g_line.timers, NowMs());
      return *key;
    }
    if (g_line.input_ended) LineDropped();
    WaitForLine();
  }
}

// A typed key shows in the colour in force, which the terminal may not have yet.
void Echo(std::string_view bytes, bool glyph) {
  for (TerminalStream* stream : {&g_line.caller, g_line.mirror}) {
    if (stream == nullptr) continue;
    if (glyph) StreamShowColor(*stream);
    StreamRaw(*stream, bytes);
  }
  g_line.caller_at_line_start = false;
  g_line.caller_screen_blank = false;
}

}  // namespace

char LineReadKey() { return NextKey(); }

std::string LineReadLine() {
  std::string line;
  for (;;) {
    const char key = NextKey();
    if (key == '\r' || key == '\n') break;
    if (key == kBackspace || key == kDelete) {
      if (line.empty()) continue;
      // A UTF-8 caller's character may be several bytes: all of them go.
      while (line.size() > 1 && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
        line.pop_back();
      }
      line.pop_back();
      Echo("\b \b", false);
    } else if (static_cast<unsigned char>(key) >= ' ' && line.size() < kTypedLineMax) {
      line += key;
      Echo(std::string_view(&key, 1), key != ' ');
    }
  }
  CallerLineEnd();
  return line;
}

}  // namespace quill
