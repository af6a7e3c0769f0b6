// Reading a text file line by line as the host game writes them: number lines and text lines.
//
// A number line: spaces, tabs, line ends and other control characters before the number are
// skipped (so empty lines before it are passed over); the number is the run of characters up to
// the next space, tab or line end: decimal digits with an optional sign, or "$" and hexadecimal
// digits; it must fit in 32 bits. Nothing there at all (the end of the file) reads as 0. The rest
// of the line is skipped.
// A text line: the characters up to the line end, at most 255 (the rest is skipped). At the end
// of the file it reads as an empty text.
// Line ends are CR LF; a lone LF or a lone CR ends a line too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct Env;

constexpr size_t kMaxTextLength = 255;

class TextLines {
 public:
  // name: the file, as the cause of a run-time error names it; env: where that error is noted.
  TextLines(Env& env, std::string_view content, std::string_view name = "a file")
      : env_(env), rest_(content), name_(name) {}

  // The number of the next number line; a malformed number is the run-time error 106.
  int32_t ReadNumberLine();
  // The next text line, cut to 255 characters.
  std::string ReadTextLine();
  // True once every character is read: from here on every line reads as empty (or as 0).
  bool AtEnd() const { return rest_.empty(); }

 private:
  void SkipLineEnd();
  Env& env_;
  std::string_view rest_;
  std::string_view name_;
};

}  // namespace quill
