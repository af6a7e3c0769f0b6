// Keys from the caller and the local keyboard, and the typed line of the number reads.
#include <optional>

#include "base/clock.h"
#include "base/program_end.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"
#include "doorkit/local_keys.h"
#include "doorkit/shown_text.h"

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

// The caller's next key. A terminal sends its cursor and function keys as escape sequences, and
// none of them is a key here (the sysop's four neither): taken byte by byte, an arrow's escape
// would pick a menu's default and its letters answer the next prompt.
std::optional<char> TakeCallerKey(CallerSide& caller, int64_t now) {
  std::string& input = caller.Input;
  while (!input.empty()) {
    const bool more_may_come = !caller.InputEnded && now < caller.EscapeWaitEnds;
    const LocalKey key = FirstLocalKey(input, more_may_come);
    if (key.KeyKind == LocalKey::kIncomplete) return std::nullopt;
    input.erase(0, key.Length);
    if (key.KeyKind == LocalKey::kByte && !IsLfOfEnter(key.Byte, caller.AfterCr)) return key.Byte;
  }
  return std::nullopt;
}

void ActOnSysopKey(Line& line, SysopKey key) {
  switch (key) {
    case SysopKey::kAddTime:
      AddMinutes(line.Timers, 5, line.RunConsole->Environment.Time.NowMs());
      break;
    case SysopKey::kTakeTime:
      AddMinutes(line.Timers, -5, line.RunConsole->Environment.Time.NowMs());
      break;
    case SysopKey::kEject:
      CallerNotice(line, "The SYSOP has terminated the game and is returning you to the BBS!");
      EndProgram(0, EndCause::kEjected);
    case SysopKey::kHangUp:
      if (line.Mode != LineMode::kLocal) line.Caller.Gone = true;
      EndProgram(0, EndCause::kSysopHungUp);
  }
}

// The local keyboard's next key, acting on the sysop's keys and Ctrl-Break on the way.
std::optional<char> TakeKeyboardKey(Line& line) {
  LocalSide& local = line.Local;
  std::string& input = local.KeyboardInput;
  while (!input.empty()) {
    const bool more_may_come = local.EscapeWaitEnds != 0 &&
                               line.RunConsole->Environment.Time.NowMs() < local.EscapeWaitEnds;
    const LocalKey key = FirstLocalKey(input, more_may_come);
    if (key.KeyKind == LocalKey::kIncomplete) return std::nullopt;
    local.EscapeWaitEnds = 0;
    input.erase(0, key.Length);
    if (key.KeyKind == LocalKey::kByte) {
      if (IsLfOfEnter(key.Byte, local.KeyboardAfterCr)) continue;
      if (key.Byte == kCtrlC) EndProgram(255, EndCause::kCtrlBreak);  // at the local console
      return key.Byte;
    }
    if (key.KeyKind == LocalKey::kSysop && local.SysopKeys) ActOnSysopKey(line, key.Sysop);
  }
  return std::nullopt;
}

char NextKey(Line& line) {
  for (;;) {
    // A signal that came during a save is acted on before a key typed ahead counts; any other
    // shows in the next wait's poll: no read at every key.
    ActOnLineSignals(line, false);
    // Each key may draw a screen: none is taken while the caller's output is full.
    WaitForRoom(line);
    std::optional<char> key = TakeKeyboardKey(line);
    if (!key) key = TakeCallerKey(line.Caller, line.RunConsole->Environment.Time.NowMs());
    if (key) {
      NoteKey(line.Timers, line.RunConsole->Environment.Time.NowMs());
      return *key;
    }
    if (line.Caller.InputEnded) LineDropped(line);
    WaitForLine(line);
  }
}

// The caller's echo is what the caller typed, as typed, in the colour in force, which the
// terminal may not have yet; the mirror shows the typed line as its text only, in its own
// character set: what it shows is brought up to the line's latest form.
void Echo(Line& line, std::string_view bytes, bool glyph, const std::string& typed,
          std::string& mirrored) {
  if (glyph) StreamShowColor(line.Caller.Stream);
  StreamRaw(line.Caller.Stream, bytes);
  line.Caller.AtLineStart = false;
  line.Caller.ScreenBlank = false;
  TerminalStream* mirror = Mirror(line);
  if (!mirror) return;
  const std::string shown = ShownText(typed, line.Caller.Stream.TextCharset);
  size_t same = 0;
  while (same < shown.size() && same < mirrored.size() && shown[same] == mirrored[same]) ++same;
  for (size_t gone = same; gone < mirrored.size(); ++gone) StreamRaw(*mirror, "\b \b");
  StreamText(*mirror, std::string_view(shown).substr(same));
  mirrored = shown;
}

}  // namespace

void ActOnSysopKeys(Line& line) {
  LocalSide& local = line.Local;
  // Once its time is over, an escape waits no more: it is the Escape key itself.
  if (local.EscapeWaitEnds != 0 &&
      line.RunConsole->Environment.Time.NowMs() >= local.EscapeWaitEnds)
    local.EscapeWaitEnds = 0;
  const bool more_may_come = local.EscapeWaitEnds != 0;
  std::string& input = local.KeyboardInput;
  for (size_t at = 0; at < input.size();) {
    const LocalKey key = FirstLocalKey(std::string_view(input).substr(at), more_may_come);
    if (key.KeyKind == LocalKey::kIncomplete) return;
    if (key.KeyKind == LocalKey::kSysop && local.SysopKeys) {
      input.erase(at, key.Length);
      ActOnSysopKey(line, key.Sysop);
      continue;
    }
    if (key.KeyKind == LocalKey::kByte && key.Byte == kCtrlC) {
      EndProgram(255, EndCause::kCtrlBreak);
    }
    at += key.Length;  // an ordinary key stays for when keys are taken again
  }
}

char LineReadKey(Line& line) { return NextKey(line); }

std::string LineReadLine(Line& line) {
  std::string typed, mirrored;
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
      Echo(line, "\b \b", false, typed, mirrored);
    } else if (static_cast<unsigned char>(key) >= ' ' && typed.size() < kTypedLineMax) {
      typed += key;
      Echo(line, std::string_view(&key, 1), key != ' ', typed, mirrored);
    }
  }
  CallerLineEnd(line);
  return typed;
}

}  // namespace quill
