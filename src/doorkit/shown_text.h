// Text from outside the module on its way to the sysop: what a caller types, a name from a drop
// file, a line quoted from one of the node's files. A terminal must get only what it shows as
// text, whatever those bytes hold: an escape sequence there could clear the sysop's screen, set
// its window title or answer back on its keyboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "doorkit/terminal_stream.h"

namespace quill {

constexpr size_t kWholeText = static_cast<size_t>(-1);

// The text in code page 437, the module's own character set, with every control removed: C0
// (bytes 0 to 31), DEL and C1 (U+0080 to U+009F), raw or UTF-8 encoded. UTF-8 text is decoded
// (a character code page 437 lacks becomes '?', a malformed byte goes); in code page 437 text
// the bytes 128 to 255 are the code page's letters and stay. A text of more than max_chars
// characters is cut to max_chars, its last three then "...".
std::string ShownText(std::string_view text, Charset charset, size_t max_chars = kWholeText);

// A name or a node from a settings or drop file, for the status line and the sysop's log: its
// shown code page 437 text without the blanks that the controls' removal may have left at
// either end.
std::string ShownName(std::string_view text, size_t max_chars);

}  // namespace quill
