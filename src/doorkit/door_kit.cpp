// The kit's front: the operations the module calls, on whichever backend is in place.
#include "doorkit/door_kit.h"

#include <strings.h>

#include <vector>

#include "base/bounded_file.h"
#include "base/clock.h"
#include "base/plain_text.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/kit_failure.h"
#include "doorkit/local_console.h"
#include "doorkit/shown_text.h"
#include "doorkit/sysop_note.h"

namespace quill {
namespace {

// The kit in force: the module's writers reach it without a handle.
struct Kit {
  DoorBackend* backend = nullptr;  // the real line until the first KitStart
  KitSettings settings;            // the control file's, then the module's own
  int color = -1;                  // the colour in force, -1 before the first
};
Kit g_kit;

DoorBackend& Backend() { return g_kit.backend ? *g_kit.backend : RealDoorBackend(); }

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
  switch (
      settings.mode.value_or(settings.drop_file.empty() ? LineMode::kLocal : LineMode::kStdio)) {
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

void KitFailToOpen(std::string_view why) {
  const bool logged = SysopNoteLogged("The door kit cannot start: " + std::string(why));
  // At a LOCAL terminal the sysop would otherwise see 3 blank seconds; the note itself is shown
  // there only when the log lost it.
  if (logged && CurrentConsoleViewer() == ConsoleViewer::kLocalCaller) {
    ConsoleNote("The door kit cannot start; the reason is in " + std::string(kSysopLogName) + ".");
  }
  ConsolePause(3000);
  EndProgram(0);
}

void KitStart(const std::string& control_file_path, DoorBackend& backend, ExitProcedures& exits) {
  std::string content;
  if (const int failure = ReadBoundedFile(control_file_path, kControlFileBound, &content)) {
    KitFailToOpen("Cannot read the node control file " + control_file_path + ": " +
                  FileReadFailureText(failure, kControlFileBound));
  }
  std::string error;
  std::vector<std::string> warnings;
  KitSettings seen;
  std::optional<KitSettings> settings = ParseControlFile(content, &error, &warnings, &seen);
  if (!settings) {
    // The line the file meant is unknown; only a LOCAL it names is this terminal's for certain.
    if (seen.mode == LineMode::kLocal) SetConsoleViewer(ConsoleViewer::kLocalCaller);
    KitFailToOpen(control_file_path + " " + error);
  }
  // Until the line is open, the kit's notes show here only where none but the sysop sees it.
  SetConsoleViewer(ViewerOf(*settings));
  for (const std::string& warning : warnings) SysopNote(control_file_path + " " + warning);
  if (!settings->drop_file.empty()) {
    const std::optional<DropFileInfo> drop_file = ReadDropFile(settings->drop_file, &error);
    if (!drop_file) KitFailToOpen(error);
    ApplyDropFile(*drop_file, *settings);
    SetConsoleViewer(ViewerOf(*settings));
  }
  if (settings->node.empty()) {
    settings->node = ShownName(NodeOfControlFile(control_file_path), kMaxNodeChars);
  }
  g_kit = {&backend, std::move(*settings), -1};
  // The kit's end step: after the module's exit procedures, which still write to the line. The
  // backend is not used after its end, so it need not outlive the run.
  exits.Install([&backend](ProgramEnding&) {
    backend.End();
    if (g_kit.backend == &backend) g_kit.backend = nullptr;
  });
  backend.Open(g_kit.settings);
}

void KitSetLocalAnsi(bool on) {
  g_kit.settings.local_ansi = on;
  Backend().SetStatus(g_kit.settings);
}

void KitSetStatusColors(int foreground, int background) {
  g_kit.settings.status_foreground = foreground;
  g_kit.settings.status_background = background;
  Backend().SetStatus(g_kit.settings);
}

void KitSetTimeoutText(std::string_view text) {
  g_kit.settings.timeout_text = std::string(text);
  Backend().SetStatus(g_kit.settings);
}

void KitSetProgramName(std::string_view name) {
  g_kit.settings.program_name = std::string(name.substr(0, 60));
  Backend().SetStatus(g_kit.settings);
}

void KitClearScreen() { Backend().ClearScreen(); }

void KitWrite(std::string_view text) { Backend().Write(text); }

void KitWriteLine(std::string_view text) {
  Backend().Write(text);
  Backend().LineEnd();
}

void KitSetColor(int color) {
  if (color < 0 || color > 31 || color == g_kit.color) return;
  g_kit.color = color;
  Backend().SetColor(color);
}

char KitReadKey() {
  for (;;) {
    const char key = Backend().ReadKey();
    if (key != 0 && key != 1 && key != 14) return key;
  }
}

void KitPause(int milliseconds) {
  Backend().Flush();
  PauseMs(milliseconds);
}

int32_t TypedNumber(std::string_view line) { return ParseNumberRun(Trim(line, " \t")).value_or(0); }

int16_t KitReadNumber() {
  return static_cast<int16_t>(static_cast<uint16_t>(TypedNumber(Backend().ReadLine())));
}

int32_t KitReadLongNumber() { return TypedNumber(Backend().ReadLine()); }

}  // namespace quill
