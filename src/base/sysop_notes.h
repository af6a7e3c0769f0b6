// Notes for the sysop from every floor: why a run could not start or ended with an error, and
// what in the node's files is wrong. The floors below the kit know no console and no log; start-up
// puts the kit's writer in place (doorkit/sysop_note.h), and until then a note goes nowhere.
#pragma once

#include <string_view>

namespace quill {

using SysopNoteWriter = void (*)(std::string_view text);

// Hands the note to the writer in place.
void NoteForSysop(std::string_view text);
void UseSysopNoteWriter(SysopNoteWriter writer);

}  // namespace quill
