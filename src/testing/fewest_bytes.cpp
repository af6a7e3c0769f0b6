/*
 * Rewrites a terminal stream with two pens: wanted_ follows the colour sequences read, shown_ is
 * what the output has set so far. Sgr changes wanted_ without writing, and Next pays the
 * difference through ShortestSgr once a visible glyph or the stream's end needs it. Both pens last
 * from call to call, so one object takes one stream, in order.
 */
#include "testing/fewest_bytes.h"

#include <cstdlib>

namespace quill::testing {

// Only a reset switches bold or blink off: from bright red to plain red 0;31 wins, while from
// plain to bright red 1 alone does.
std::string FewestBytes::ShortestSgr(const Pen& from, const Pen& to) {
  std::string best;
  bool found = false;
  // Each subset of: reset, bold, blink, colour; the shortest that lands on `to` wins.
  for (int set = 1; set < 16; ++set) {
    const bool reset = set & 1, bold = set & 2, blink = set & 4, color = set & 8;
    // An unknown pen may hold any attribute, so only a reset gives a sure start.
    if (!from.Known && !reset) continue;
    Pen pen = reset ? Pen{} : from;
    if (bold) pen.Bright = true;
    if (blink) pen.Blink = true;
    if (color) {
      if (to.Color < 0) continue;  // only a reset brings the default colour back
      pen.Color = to.Color;
    }
    if (!(pen == to)) continue;
    std::string params;
    auto add = [&](char first, char second = 0) {
      if (!params.empty()) params += ';';
      params += first;
      if (second) params += second;
    };
    if (reset) add('0');
    if (bold) add('1');
    if (blink) add('5');
    if (color) add('3', static_cast<char>('0' + to.Color));
    const std::string sgr = "\x1b[" + params + "m";
    if (!found || sgr.size() < best.size()) best = sgr;
    found = true;
  }
  return best;
}

void FewestBytes::Sgr(std::string_view params) {
  // What the terminal had before the stream is taken for its defaults once a colour is set.
  wanted_.Known = true;
  size_t at = 0;
  // With <= an empty list still gets one turn: atoi makes it 0, so ESC[m resets like ESC[0m.
  while (at <= params.size()) {
    size_t next = params.find(';', at);
    if (next == std::string_view::npos) next = params.size();
    const int p = std::atoi(std::string(params.substr(at, next - at)).c_str());
    if (p == 0) wanted_ = Pen{};
    if (p == 1) wanted_.Bright = true;
    if (p == 5) wanted_.Blink = true;
    if (p >= 30 && p <= 37) wanted_.Color = p - 30;
    at = next + 1;
  }
}

std::string FewestBytes::Next(std::string_view bytes, bool last) {
  out_.clear();
  for (size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      const std::string_view params = bytes.substr(i + 2, end - i - 2);
      const char final_byte = end < bytes.size() ? bytes[end] : 0;
      const bool home = final_byte == 'H' && params.empty();
      if (final_byte == 'm') {
        Sgr(params);
      } else if (final_byte == 'J' && params == "2") {
        // A dropped clear still sets after_clear_, so the home behind it goes too: two clears in a
        // row leave one erase and one home.
        if (!blank_screen_) out_ += "\x1b[2J\x1b[H";
        blank_screen_ = after_clear_ = true;
      } else if (!(home && after_clear_)) {
        out_.append(bytes.substr(i, end + 1 - i));  // another sequence: it stays as it is
        blank_screen_ = false;
      }
      if (final_byte != 'J') after_clear_ = false;
      i = end + 1;
      continue;
    }
    after_clear_ = false;
    ++i;
    if (c == '\f') {
      if (!blank_screen_) out_ += '\f';
      blank_screen_ = true;
      continue;
    }
    blank_screen_ = false;
    const bool continuation = utf8_ && (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // A space or control byte shows no text colour, so it waits; a sequence before a continuation
    // byte would split the glyph.
    if (ansi_ && static_cast<unsigned char>(c) > ' ' && !continuation && !(shown_ == wanted_)) {
      out_ += ShortestSgr(shown_, wanted_);
      shown_ = wanted_;
    }
    out_ += c;
  }
  // A closing reset has no glyph after it, so the loop has not written it yet.
  if (last && ansi_ && wanted_ == Pen{} && !(shown_ == wanted_)) {
    out_ += ShortestSgr(shown_, wanted_);
    shown_ = wanted_;
  }
  return out_;
}

std::string WithoutEscapes(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) {
      text += bytes[i];
    } else if (bytes[i + 1] == '7') {
      // The literal is split because \x1b8 would read as one hex escape. Without a restore, the
      // rest is dropped.
      const size_t restore = bytes.find(
          "\x1b"
          "8",
          i);
      i = restore == std::string_view::npos ? bytes.size() : restore + 1;
    } else if (bytes[++i] == '[') {
      while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E)) ++i;
      ++i;
    }
  }
  return text;
}

}  // namespace quill::testing
