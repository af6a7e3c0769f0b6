// What a dialogue should leave in the scripted door's transcript, written step by step in the
// module's own terms (Line, Prompt, Blank line, MORE, Echo) from the texts as the module holds
// them. It keeps the colour in force as the kit does, so a colour code that selects the colour
// already in force leaves nothing in the transcript.
#pragma once

#include <string>
#include <string_view>

namespace quill::testing {

class ExpectedScreen {
 public:
  // color_in_force: the colour (1-15) that the transcript has in force where this part starts.
  explicit ExpectedScreen(int color_in_force) : color_(color_in_force) {}

  ExpectedScreen& Clear();
  ExpectedScreen& Line(std::string_view text);    // DoorWriteLn
  ExpectedScreen& Prompt(std::string_view text);  // DoorWrite
  ExpectedScreen& Blank(int count = 1);           // the kit's write-line of an empty text
  ExpectedScreen& More();                         // MorePrompt (its key leaves no trace)
  ExpectedScreen& Echo(char letter);              // the letter as a plain line

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  int color_;
};

// The transcript after the market square first asked for a shop, where a first shop visit
// begins; the square's prompt leaves white (15) in force.
std::string_view AfterSquarePrompt(std::string_view transcript);
inline constexpr int kColorAfterSquarePrompt = 15;

}  // namespace quill::testing
