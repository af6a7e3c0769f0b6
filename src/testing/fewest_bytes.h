// The fewest bytes that show what the module's output shows on a BBS terminal: the same text
// and line ends; a colour change only in front of a glyph that shows it, each the shortest SGR
// sequence of parameters 0, 1, 5 and 30-37 (what ANSI.SYS knew) from the colours the terminal
// has; one erase-and-home for a clear, none for the clear of a screen that is still blank.
// Benchmarks and tests hold the module's bytes against it, screen by screen.
#pragma once

#include <string>
#include <string_view>

namespace quill::testing {

class FewestBytes {
 public:
  // utf8: a glyph may be several bytes; ansi: false for a plain terminal (no sequences, a form
  // feed clears).
  FewestBytes(bool utf8, bool ansi) : utf8_(utf8), ansi_(ansi) {}

  // The fewest form of the stream's next bytes; colours and the blank screen carry over from
  // call to call. `last`: the stream ends here, and a terminal the stream leaves in its default
  // colours is left in them.
  std::string Next(std::string_view bytes, bool last = false);

 private:
  struct Pen {
    int Color = -1;  // ANSI 0-7; -1 the terminal's default
    bool Bright = false, Blink = false;
    bool Known = true;  // false: whatever the terminal had before the stream
    bool operator==(const Pen&) const = default;
  };
  static std::string ShortestSgr(const Pen& from, const Pen& to);
  void Sgr(std::string_view params);

  bool utf8_, ansi_;
  Pen wanted_{.Known = false}, shown_{.Known = false};
  bool blank_screen_ = false;
  bool after_clear_ = false;  // the home that follows an erase belongs to the clear
  std::string out_;
};

// The text of a terminal stream without its escape sequences (CSI ones and two-byte ones) and
// without what a save and restore of the cursor encloses, which is drawn out of the text's way.
std::string WithoutEscapes(std::string_view bytes);

}  // namespace quill::testing
