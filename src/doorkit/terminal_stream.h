// What goes to one terminal: the module's code page 437 text turned into the bytes that the
// terminal expects (CP437 as is, or UTF-8), PC colours turned into the shortest ANSI sequence
// from the colour the terminal shows, or nothing at all for a plain terminal. A colour goes out
// only in front of the next glyph that shows it: blanks and line ends look the same in any
// foreground, so a colour that only they would carry is never sent. Output is gathered and
// handed to the descriptor in one write when the program waits (Flush).
#pragma once

#include <string>
#include <string_view>

namespace quill {

enum class Charset { kCp437, kUtf8 };

// The ANSI colour digit of a PC colour's low three bits: PC order (blue first) to ANSI order (red
// first).
inline constexpr char kAnsiColorDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

struct NonBlockingWriter;

struct TerminalStream {
  int Fd = -1;
  // Where set, the flush writes through it rather than on fd: the line's copy of the
  // descriptor that never blocks.
  const NonBlockingWriter* Writer = nullptr;
  Charset TextCharset = Charset::kCp437;
  bool Ansi = true;     // false: a plain terminal, which gets no escape sequences at all
  int Color = -1;       // the PC colour in force for the next glyph (0-31), -1 for none set
  int Shown = -1;       // the colour the terminal has (0-31), -1 when its state is unknown
  std::string Pending;  // gathered bytes, not yet written
};

// Appends text (code page 437) in the stream's charset, the colour in force before its first
// glyph.
void StreamText(TerminalStream& stream, std::string_view text);
// Appends bytes that are sent exactly as they stand (escape sequences, telnet commands).
void StreamRaw(TerminalStream& stream, std::string_view bytes);
// Puts colour 0-31 (16-31 blink) in force for the glyphs that follow; others change nothing.
void StreamColor(TerminalStream& stream, int color);
// Appends the shortest sequence that makes the terminal show the colour in force, if it does
// not yet: for raw bytes that hold a glyph (a typed key's echo).
void StreamShowColor(TerminalStream& stream);
void StreamLineEnd(TerminalStream& stream);
// Erases the screen and homes the cursor (a form feed on a plain terminal).
void StreamClearScreen(TerminalStream& stream);
// Writes what was gathered. On a non-blocking descriptor (or through the writer) a reader that
// takes nothing for kFlushStallMs is given up, and the rest dropped. Returns false when the other
// end is gone or has stopped reading.
bool StreamFlush(TerminalStream& stream);
inline constexpr int kFlushStallMs = 2000;

// The UTF-8 form of one code page 437 byte (control bytes stay as they are).
std::string_view Cp437ToUtf8(unsigned char byte);

}  // namespace quill
