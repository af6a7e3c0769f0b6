// The kit's front: the operations the module calls, on whichever backend is in place.
#include "doorkit/door_kit.h"

#include <strings.h>

#include <vector>

#include "base/bounded_file.h"
#include "base/clock.h"
#include "base/file_case.h"
#include "base/plain_text.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/kit_failure.h"
#include "doorkit/local_console.h"
#include "doorkit/shown_text.h"
#include "doorkit/sysop_log.h"

namespace quill {
namespace {

// The node of a control file named node<N>.dat, as the host names it; "" for another name.
std::string NodeOfControlFile(std::string_view path) {
  const std::string name(path.substr(path.rfind('/') + 1));
  if (name.size() <= 8 || ::strncasecmp(name.c_str(), "node", 4) != 0 ||
      ::strcasecmp(name.c_str() + name.size() - 4, ".dat") != 0) {
    return "";
  }
  return name.substr(4, name.size() - 8);
}

// Who sees the console once the line is open; a drop file not yet read may still make it a
// socket line, so until then it may be a caller's.
ConsoleViewer ViewerOf(const KitSettings& settings) {
  switch (settings.Mode.value_or(settings.DropFile.empty() ? LineMode::kLocal : LineMode::kStdio)) {
    case LineMode::kLocal:
      return ConsoleViewer::kLocalCaller;
    case LineMode::kStdio:
      return ConsoleViewer::kCaller;
    case LineMode::kSocket:
      break;
  }
  return ConsoleViewer::kSysop;
}

}  // namespace

Kit::Kit(Console& screen, DoorBackend& backend)
    : Environment(screen.Environment), Screen(screen), Backend(backend) {}

void KitFailToOpen(Console& console, std::string_view why) {
  const bool logged = SysopNoteLogged(console, "The door kit cannot start: " + std::string(why));
  // At a LOCAL terminal the sysop would otherwise see 3 blank seconds; the note itself is shown
  // there only when the log lost it.
  if (logged && CurrentConsoleViewer(console) == ConsoleViewer::kLocalCaller) {
    ConsoleNote(console,
                "The door kit cannot start; the reason is in " + std::string(kSysopLogName) + ".");
  }
  ConsolePause(console, 3000);
  EndProgram(0, EndCause::kKitCannotStart);
}

void KitStart(Kit& kit, std::string control_file_path, ExitProcedures& exits) {
  Env& env = kit.Environment;
  std::string content;
  if (const int failure =
          ReadBoundedFileAnyCase(env.Files, &control_file_path, kControlFileBound, &content)) {
    KitFailToOpen(kit.Screen, "Cannot read the node control file " + control_file_path + ": " +
                                  FileReadFailureText(failure, kControlFileBound));
  }
  std::string error;
  std::vector<std::string> warnings;
  KitSettings seen;
  std::optional<KitSettings> settings = ParseControlFile(content, &error, &warnings, &seen);
  if (!settings) {
    // The line the file meant is unknown; only a LOCAL it names is this terminal's for certain.
    if (seen.Mode == LineMode::kLocal) SetConsoleViewer(kit.Screen, ConsoleViewer::kLocalCaller);
    KitFailToOpen(kit.Screen, control_file_path + " " + error);
  }
  // Until the line is open, the kit's notes show here only where none but the sysop sees it.
  SetConsoleViewer(kit.Screen, ViewerOf(*settings));
  for (const std::string& warning : warnings) {
    SysopNote(kit.Screen, control_file_path + " " + warning);
  }
  if (!settings->DropFile.empty()) {
    const std::optional<DropFileInfo> drop_file =
        ReadDropFile(env.Files, settings->DropFile, &error);
    if (!drop_file) KitFailToOpen(kit.Screen, error);
    ApplyDropFile(*drop_file, *settings);
    SetConsoleViewer(kit.Screen, ViewerOf(*settings));
  }
  if (settings->Node.empty()) {
    settings->Node = ShownName(NodeOfControlFile(control_file_path), kMaxNodeChars);
  }
  kit.Settings = std::move(*settings);
  kit.Color = -1;
  // The kit's end step: after the module's exit procedures, which still write to the line.
  DoorBackend& backend = kit.Backend;
  exits.Install([&backend](ProgramEnding&) { backend.End(); });
  backend.Open(kit.Settings);
}

void KitSetLocalAnsi(Kit& kit, bool on) {
  kit.Settings.LocalAnsi = on;
  kit.Backend.SetStatus(kit.Settings);
}

void KitSetStatusColors(Kit& kit, int foreground, int background) {
  kit.Settings.StatusForeground = foreground;
  kit.Settings.StatusBackground = background;
  kit.Backend.SetStatus(kit.Settings);
}

void KitSetTimeoutText(Kit& kit, std::string_view text) {
  kit.Settings.TimeoutText = std::string(text);
  kit.Backend.SetStatus(kit.Settings);
}

void KitSetProgramName(Kit& kit, std::string_view name) {
  kit.Settings.ProgramName = std::string(name.substr(0, 60));
  kit.Backend.SetStatus(kit.Settings);
}

void KitClearScreen(Kit& kit) { kit.Backend.ClearScreen(); }

void KitWrite(Kit& kit, std::string_view text) { kit.Backend.Write(text); }

void KitWriteLine(Kit& kit, std::string_view text) {
  kit.Backend.Write(text);
  kit.Backend.LineEnd();
}

void KitSetColor(Kit& kit, int color) {
  if (color < 0 || color > 31 || color == kit.Color) return;
  kit.Color = color;
  kit.Backend.SetColor(color);
}

char KitReadKey(Kit& kit) {
  for (;;) {
    const char key = kit.Backend.ReadKey();
    if (key != 0 && key != 1 && key != 14) return key;
  }
}

void KitPause(Kit& kit, int milliseconds) {
  kit.Backend.Flush();
  PauseMs(kit.Environment.Time, kit.Environment.Signals, milliseconds);
}

int32_t TypedNumber(std::string_view line) { return ParseNumberRun(Trim(line, " \t")).value_or(0); }

int16_t KitReadNumber(Kit& kit) {
  return static_cast<int16_t>(static_cast<uint16_t>(TypedNumber(kit.Backend.ReadLine())));
}

int32_t KitReadLongNumber(Kit& kit) { return TypedNumber(kit.Backend.ReadLine()); }

}  // namespace quill
