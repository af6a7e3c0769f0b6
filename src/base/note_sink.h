// Where the notes for the sysop go, from every floor: why a run could not start or ended with an
// error, and what in the node's files is wrong. The floors below the kit know no console and no
// log; start-up puts the kit's sysop log, on the run's console, in the run's Env
// (doorkit/sysop_log.h), and until then a note goes nowhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quill {

struct Env;

struct NoteSink {
  std::function<void(std::string_view text)> Write;  // none: notes go nowhere
  std::string Node;  // the node the notes name; empty outside door mode
};

// Hands the note to the run's sink.
void NoteForSysop(Env& env, std::string_view text);

}  // namespace quill
