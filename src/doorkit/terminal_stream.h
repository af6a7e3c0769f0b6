// What goes to one terminal: the module's code page 437 text turned into the bytes that the
// terminal expects (CP437 as is, or UTF-8), PC colours turned into the shortest ANSI sequence
// from the colour in force, or nothing at all for a plain terminal. Output is gathered and handed
// to the descriptor in one write when the program waits (Flush).
#pragma once

#include <string>
#include <string_view>

namespace quill {

enum class Charset { kCp437, kUtf8 };

// The ANSI colour digit of a PC colour's low three bits: PC order (blue first) to ANSI order (red
// first).
inline constexpr char kAnsiColorDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

struct TerminalStream {
  int fd = -1;
  Charset charset = Charset::kCp437;
  bool ansi = true;     // false: a plain terminal, which gets no escape sequences at all
  int color = -1;       // the PC colour in force (0-31), -1 when the terminal's state is unknown
  std::string pending;  // gathered bytes, not yet written
};

// Appends text (code page 437) in the stream's charset.
void StreamText(TerminalStream& stream, std::string_view text);
// Appends bytes that are sent exactly as they stand (escape sequences, telnet commands).
void StreamRaw(TerminalStream& stream, std::string_view bytes);
// Appends the shortest sequence that sets colour 0-31 (16-31 blink); nothing if already in force.
void StreamColor(TerminalStream& stream, int color);
void StreamLineEnd(TerminalStream& stream);
// Erases the screen and homes the cursor (a form feed on a plain terminal).
void StreamClearScreen(TerminalStream& stream);
// Writes what was gathered. On a non-blocking descriptor a reader that takes nothing for
// kFlushStallMs is given up, and the rest dropped. Returns false when the other end is gone or
// has stopped reading.
bool StreamFlush(TerminalStream& stream);
inline constexpr int kFlushStallMs = 2000;

// The UTF-8 form of one code page 437 byte (control bytes stay as they are).
std::string_view Cp437ToUtf8(unsigned char byte);

}  // namespace quill
