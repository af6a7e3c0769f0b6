// A door backend for in-process tests. Keys come from a script; everything the module writes is
// kept as a transcript in the module's own notation, so that expected screens read like the
// module's texts:
//
//   text          as written (code page 437 bytes)
//   "\n"          a line end
//   "\f"          a clear-screen
//   "`2", "`%"... a colour change to that colour (only changes: the kit sends nothing for the
//                 colour in force); "`{N}" for a colour that has no code
//
// ReadKey takes the next character of the script; ReadLine takes characters up to '\r' and
// echoes them as a line. When the script is used up the line drops: "{DROP}" is appended and
// the program ends with exit code 0, as the real kit does; or, where the script says so, the
// read throws an exception instead, as a failure deep in the kit would.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "testing/system_env.h"

namespace quill::testing {

class ScriptedDoor final : public DoorBackend {
 public:
  explicit ScriptedDoor(std::string_view keys = {}) : keys_(keys) {}

  // A new script and an empty transcript; at_end, if given, is thrown when the keys run out.
  void Script(std::string_view keys, std::exception_ptr at_end = nullptr);
  // What the module has written so far.
  const std::string& Transcript() const { return transcript_; }
  // The keys not yet read.
  std::string_view UnreadKeys() const { return std::string_view(keys_).substr(next_); }
  // True once the kit's end step has released the line.
  bool Ended() const { return ended_; }

  void Open(const KitSettings&) override {}
  void ClearScreen() override { transcript_ += '\f'; }
  void Write(std::string_view text) override { transcript_.append(text); }
  void LineEnd() override { transcript_ += '\n'; }
  void SetColor(int color) override;
  char ReadKey() override { return NextKey(); }
  std::string ReadLine() override;
  void SetStatus(const KitSettings&) override {}
  void Flush() override {}
  void End() override { ended_ = true; }

 private:
  char NextKey();

  std::string keys_;
  size_t next_ = 0;
  std::exception_ptr at_end_;
  std::string transcript_;
  bool ended_ = false;
};

// An empty node control file (every setting the kit's default), made once for the process.
const std::string& EmptyControlFile();

// The kit started on a scripted door with these keys and an empty control file, on an Env of
// the system's clock and files whose notes go nowhere, for tests of what the module writes; its
// end runs the kit's end step.
class ScriptedKit {
 public:
  explicit ScriptedKit(std::string_view keys = {}) : door_(keys) {
    KitStart(kit_, EmptyControlFile(), exits_);
  }
  ~ScriptedKit() {
    ProgramEnding ending;
    while (const ExitProcedures::Procedure procedure = exits_.TakeLast()) procedure(ending);
  }
  ScriptedKit(const ScriptedKit&) = delete;
  ScriptedKit& operator=(const ScriptedKit&) = delete;

  quill::Kit& Kit() { return kit_; }
  Env& Environment() { return system_.RunEnv; }
  const std::string& Transcript() const { return door_.Transcript(); }
  std::string_view UnreadKeys() const { return door_.UnreadKeys(); }

 private:
  SystemEnv system_;
  ScriptedDoor door_;
  quill::Kit kit_{system_.LocalConsole, door_};
  ExitProcedures exits_;
};

}  // namespace quill::testing
