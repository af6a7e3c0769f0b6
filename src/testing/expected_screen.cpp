/*
 * Builds the expected transcript by appending to text_, with Line and More going through Prompt so
 * that color_ follows each colour code in order. Clear, Blank and Echo leave color_ alone, so a
 * colour carries across them.
 */
#include "testing/expected_screen.h"

#include "text/color_text.h"

namespace quill::testing {

ExpectedScreen& ExpectedScreen::Clear() {
  text_ += '\f';
  return *this;
}

ExpectedScreen& ExpectedScreen::Prompt(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      text_ += text[i];
      continue;
    }
    if (i + 1 == text.size()) break;
    const char code = text[++i];
    // An unknown code and the colour already in force both vanish, backtick included: with 15 in
    // force, a code for 15 adds nothing.
    const std::optional<int> color = ColorOfCode(code);
    if (color && *color != color_) {
      color_ = *color;
      text_ += '`';
      text_ += code;
    }
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::Line(std::string_view text) {
  Prompt(text);
  text_ += '\n';
  return *this;
}

ExpectedScreen& ExpectedScreen::Blank(int count) {
  text_.append(static_cast<size_t>(count), '\n');
  return *this;
}

ExpectedScreen& ExpectedScreen::More() { return Prompt("`0<`2MORE`0>"); }

ExpectedScreen& ExpectedScreen::Echo(char letter) {
  text_ += letter;
  text_ += '\n';
  return *this;
}

// The result points into transcript, which must outlive it; it is empty when the prompt never
// came.
std::string_view AfterSquarePrompt(std::string_view transcript) {
  constexpr std::string_view kSquarePrompt = "What do you wish to do? [`5G`2]:`% ";
  const size_t at = transcript.find(kSquarePrompt);
  return at == std::string_view::npos ? std::string_view()
                                      : transcript.substr(at + kSquarePrompt.size());
}

}  // namespace quill::testing
