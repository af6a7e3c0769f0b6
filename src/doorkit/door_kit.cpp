// The kit's front: the operations the module calls, on whichever backend is in place.
#include "doorkit/door_kit.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/plain_text.h"
#include "base/program_end.h"
#include "doorkit/kit_failure.h"
#include "doorkit/local_console.h"

namespace quill {
namespace {

const DoorBackend* g_backend = nullptr;
KitSettings g_settings;
int g_color = -1;
ExitProcedure g_previous_exit = nullptr;

const DoorBackend& Backend() { return g_backend ? *g_backend : RealDoorBackend(); }

// The kit's end step: runs after the module's exit procedure.
void KitEndStep() {
  ExitProc = g_previous_exit;
  Backend().End();
}

bool ReadWholeFile(const std::string& path, std::string* content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) content->append(chunk, static_cast<size_t>(n));
  ::close(fd);
  return n == 0;
}

// The node of a control file named node<N>.dat, as the host names it; "" for another name.
std::string NodeOfControlFile(std::string_view path) {
  const std::string name(path.substr(path.rfind('/') + 1));
  if (name.size() <= 8 || ::strncasecmp(name.c_str(), "node", 4) != 0 ||
      ::strcasecmp(name.c_str() + name.size() - 4, ".dat") != 0) {
    return "";
  }
  return name.substr(4, name.size() - 8);
}

}  // namespace

void KitFailToOpen(std::string_view why) {
  ConsoleWriteLine(why);
  ConsolePause(3000);
  EndProgram(0);
}

void KitUseBackend(const DoorBackend* backend) { g_backend = backend; }

const KitSettings& KitCurrentSettings() { return g_settings; }

void KitStart(const std::string& control_file_path) {
  std::string content;
  if (!ReadWholeFile(control_file_path, &content)) {
    KitFailToOpen("Cannot read the node control file " + control_file_path);
  }
  std::string error;
  std::optional<KitSettings> settings = ParseControlFile(content, &error);
  if (!settings) KitFailToOpen(control_file_path + ", " + error);
  g_settings = std::move(*settings);
  if (!g_settings.drop_file.empty()) {
    const std::optional<DropFileInfo> drop_file = ReadDropFile(g_settings.drop_file, &error);
    if (!drop_file) KitFailToOpen(error);
    ApplyDropFile(*drop_file, g_settings);
  }
  if (g_settings.node.empty()) g_settings.node = NodeOfControlFile(control_file_path);
  g_color = -1;
  g_previous_exit = ExitProc;
  ExitProc = KitEndStep;
  Backend().Open(g_settings);
}

void KitSetLocalAnsi(bool on) {
  g_settings.local_ansi = on;
  Backend().SetStatus(g_settings);
}

void KitSetStatusColors(int foreground, int background) {
  g_settings.status_foreground = foreground;
  g_settings.status_background = background;
  Backend().SetStatus(g_settings);
}

void KitSetTimeoutText(std::string_view text) {
  g_settings.timeout_text = std::string(text);
  Backend().SetStatus(g_settings);
}

void KitSetProgramName(std::string_view name) {
  g_settings.program_name = std::string(name.substr(0, 60));
  Backend().SetStatus(g_settings);
}

void KitClearScreen() { Backend().ClearScreen(); }

void KitWrite(std::string_view text) { Backend().Write(text); }

void KitWriteLine(std::string_view text) {
  Backend().Write(text);
  Backend().LineEnd();
}

void KitSetColor(int color) {
  if (color < 0 || color > 31 || color == g_color) return;
  g_color = color;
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
  SleepMs(milliseconds);
}

int32_t TypedNumber(std::string_view line) { return ParseNumberRun(Trim(line, " \t")).value_or(0); }

int16_t KitReadNumber() {
  return static_cast<int16_t>(static_cast<uint16_t>(TypedNumber(Backend().ReadLine())));
}

int32_t KitReadLongNumber() { return TypedNumber(Backend().ReadLine()); }

}  // namespace quill
