/*
 * Gathers what one terminal is to receive in Pending, translated on the way in, and writes it out
 * on a flush. The colour asked for (Color) and the colour the terminal is taken to have (Shown)
 * are kept apart: StreamColor changes just the first, and StreamText brings the second level when
 * a visible glyph arrives. Raw bytes skip both steps, so a caller that echoes a glyph through
 * StreamRaw calls StreamShowColor first. Nothing reaches the descriptor before StreamFlush, which
 * empties Pending whether or not the write succeeds.
 */
#include "doorkit/terminal_stream.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "doorkit/nonblocking_writer.h"

namespace quill {
namespace {

// The glyphs of bytes 128 to 255 of code page 437, in UTF-8.
constexpr std::array<const char*, 128> kHighGlyphs = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// Blanks, line ends and the other control bytes look the same in every foreground.
bool IsGlyph(char c) { return static_cast<unsigned char>(c) > ' '; }

}  // namespace

// The view points into static tables, so it stays valid after the call. Bytes below 128 map to
// themselves; byte 0x80 takes entry 0 of the glyphs, Ç.
std::string_view Cp437ToUtf8(unsigned char byte) {
  static const std::array<char, 128> kLow = [] {
    std::array<char, 128> low{};
    for (int i = 0; i < 128; ++i) low[i] = static_cast<char>(i);
    return low;
  }();
  // The length is given because byte 0 would read as an empty C string and vanish.
  if (byte < 128) return std::string_view(&kLow[byte], 1);
  return kHighGlyphs[byte - 128];
}

void StreamText(TerminalStream& stream, std::string_view text) {
  if (stream.Color != stream.Shown) {
    const auto first = std::find_if(text.begin(), text.end(), IsGlyph);
    if (first != text.end()) {
      const size_t at = static_cast<size_t>(first - text.begin());
      // The leading blanks hold no glyph, so this call appends them and goes no deeper.
      StreamText(stream, text.substr(0, at));
      StreamShowColor(stream);
      text.remove_prefix(at);
    }
  }
  if (stream.TextCharset == Charset::kCp437) {
    stream.Pending.append(text);
    return;
  }
  for (char c : text) stream.Pending.append(Cp437ToUtf8(static_cast<unsigned char>(c)));
}

void StreamRaw(TerminalStream& stream, std::string_view bytes) { stream.Pending.append(bytes); }

void StreamColor(TerminalStream& stream, int color) {
  if (color >= 0 && color <= 31) stream.Color = color;
}

void StreamShowColor(TerminalStream& stream) {
  const int color = stream.Color, old = stream.Shown;
  if (color < 0 || color == old) return;
  // Noted for a plain terminal too, so that the same colour does not count as a change at the next
  // text.
  stream.Shown = color;
  if (!stream.Ansi) return;
  const bool bright = color & 8, blink = color & 16;
  const bool old_bright = old >= 0 && (old & 8), old_blink = old >= 0 && (old & 16);
  std::string& out = stream.Pending;
  out += "\x1b[";
  // Only a reset turns brightness or blinking off; after one, every attribute is named again.
  if (old < 0 || (old_bright && !bright) || (old_blink && !blink)) {
    out += '0';
    if (bright) out += ";1";
    if (blink) out += ";5";
    out += ';';
  } else {
    if (bright && !old_bright) out += "1;";
    if (blink && !old_blink) out += "5;";
    // With the hue kept and no reset, a differing colour must have gained brightness or blinking,
    // so the last character is a semicolon to drop: 2 to 10 builds "1;" and ends as ESC[1m.
    if ((old & 7) == (color & 7)) {
      out.pop_back();
      out += 'm';
      return;
    }
  }
  out += '3';
  out += kAnsiColorDigit[color & 7];
  out += 'm';
}

void StreamLineEnd(TerminalStream& stream) { stream.Pending += "\r\n"; }

void StreamClearScreen(TerminalStream& stream) {
  stream.Pending += stream.Ansi ? "\x1b[2J\x1b[H" : "\f";
}

bool StreamFlush(TerminalStream& stream) {
  size_t done = 0;
  const int fd = stream.Writer ? stream.Writer->Fd : stream.Fd;
  // A terminal may say it has room and then take nothing, each try a cut write's time: the
  // tries are bounded like the polls' wait.
  int empty_tries = 0;
  while (done < stream.Pending.size()) {
    const std::string_view rest = std::string_view(stream.Pending).substr(done);
    const ssize_t n =
        stream.Writer ? WriteNow(*stream.Writer, rest) : ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // No room shows as 0 from the writer, but as -1 with EAGAIN from a plain write.
    const bool no_room = stream.Writer ? n == 0 : n < 0 && errno == EAGAIN;
    if (no_room && ++empty_tries < kFlushStallMs / kCutWriteMs) {
      pollfd room{fd, POLLOUT, 0};
      if (::poll(&room, 1, kFlushStallMs) > 0) continue;
    }
    // A poll that timed out, too many empty tries and a real error end alike: the rest is dropped,
    // so a later flush does not wait for the same bytes again.
    if (n <= 0) {
      stream.Pending.clear();
      return false;
    }
    done += static_cast<size_t>(n);
    empty_tries = 0;
  }
  stream.Pending.clear();
  return true;
}

}  // namespace quill
