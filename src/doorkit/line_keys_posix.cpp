// Keys from the caller and the local keyboard, and the typed line of the number reads.
#include <optional>

#include "base/clock.h"
#include "base/program_end.h"
#include "doorkit/line.h"
#include "doorkit/local_keys.h"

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

std::optional<char> TakeCallerKey(CallerSide& caller) {
  std::string& input = caller.input;
  while (!input.empty()) {
    const char byte = input.front();
    input.erase(0, 1);
    if (!IsLfOfEnter(byte, caller.after_cr)) return byte;
  }
  return std::nullopt;
}

void ActOnSysopKey(Line& line, SysopKey key) {
  switch (key) {
    case SysopKey::kAddTime:
      AddMinutes(line.timers, 5, NowMs());
      break;
    case SysopKey::kTakeTime:
      AddMinutes(line.timers, -5, NowMs());
      break;
    case SysopKey::kEject:
      CallerNotice(line, "The SYSOP has terminated the game and is returning you to the BBS!");
      EndProgram(0);
    case SysopKey::kHangUp:
      if (line.mode != LineMode::kLocal) line.caller.gone = true;
      EndProgram(0);
  }
}

std::optional<char> TakeKeyboardKey(Line& line) {
  LocalSide& local = line.local;
  std::string& input = local.keyboard_input;
  while (!input.empty()) {
    const bool more_may_come = local.escape_wait_ends != 0 && NowMs() < local.escape_wait_ends;
    const LocalKey key = FirstLocalKey(input, more_may_come);
    if (key.kind == LocalKey::kIncomplete) return std::nullopt;
    local.escape_wait_ends = 0;
    input.erase(0, key.length);
    if (key.kind == LocalKey::kByte) {
      if (IsLfOfEnter(key.byte, local.keyboard_after_cr)) continue;
      if (key.byte == kCtrlC) EndProgram(255);  // Ctrl-Break at the local console
      return key.byte;
    }
    if (key.kind == LocalKey::kSysop && local.sysop_keys) ActOnSysopKey(line, key.sysop);
  }
  return std::nullopt;
}

char NextKey(Line& line) {
  for (;;) {
    // Each key may draw a screen: none is taken while the caller's output is full.
    WaitForRoom(line);
    std::optional<char> key = TakeKeyboardKey(line);
    if (!key) key = TakeCallerKey(line.caller);
    if (key) {
      NoteKey(line.timers, NowMs());
      return *key;
    }
    if (line.caller.input_ended) LineDropped(line);
    WaitForLine(line);
  }
}

// A typed key shows in the colour in force, which the terminal may not have yet.
void Echo(Line& line, std::string_view bytes, bool glyph) {
  for (TerminalStream* stream : {&line.caller.stream, Mirror(line)}) {
    if (stream == nullptr) continue;
    if (glyph) StreamShowColor(*stream);
    StreamRaw(*stream, bytes);
  }
  line.caller.at_line_start = false;
  line.caller.screen_blank = false;
}

}  // namespace

char LineReadKey(Line& line) { return NextKey(line); }

std::string LineReadLine(Line& line) {
  std::string typed;
  for (;;) {
    const char key = NextKey(line);
    if (key == '\r' || key == '\n') break;
    if (key == kBackspace || key == kDelete) {
      if (typed.empty()) continue;
      // A UTF-8 caller's character may be several bytes: all of them go.
      while (typed.size() > 1 && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80) {
        typed.pop_back();
      }
      typed.pop_back();
      Echo(line, "\b \b", false);
    } else if (static_cast<unsigned char>(key) >= ' ' && typed.size() < kTypedLineMax) {
      typed += key;
      Echo(line, std::string_view(&key, 1), key != ' ');
    }
  }
  CallerLineEnd(line);
  return typed;
}

}  // namespace quill
