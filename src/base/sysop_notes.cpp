/*
 * Passes notes to one writer shared by the whole process, dropping them while it is null.
 */
#include "base/sysop_notes.h"

namespace quill {
namespace {

SysopNoteWriter g_writer = nullptr;

}  // namespace

void NoteForSysop(std::string_view text) {
  if (g_writer) g_writer(text);
}

void UseSysopNoteWriter(SysopNoteWriter writer) { g_writer = writer; }

}  // namespace quill
