/*
 * Forwards sysop notes to the sink held in the run's Env.
 */
#include "base/note_sink.h"

#include "base/env.h"

namespace quill {

// Tested first because calling an empty std::function throws std::bad_function_call.
void NoteForSysop(Env& env, std::string_view text) {
  if (env.Notes.Write) env.Notes.Write(text);
}

}  // namespace quill
