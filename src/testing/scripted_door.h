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
// the program ends with exit code 0, as the real kit does.
#pragma once

#include <string>
#include <string_view>

namespace quill::testing {

// Puts the scripted backend in place with these keys and an empty transcript.
void UseScriptedDoor(std::string_view keys);
// Puts the real line back.
void UseRealDoor();
// What the module has written so far.
const std::string& Transcript();
// The keys not yet read.
std::string_view UnreadKeys();

}  // namespace quill::testing
