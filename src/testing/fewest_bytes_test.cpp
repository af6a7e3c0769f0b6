/*
 * Feeds escape-coded text through FewestBytes and compares what comes out with the shortest bytes
 * expected to show the same screen. The table gives each case a new object, so that no colour
 * carries over from the case before it. The second test keeps one object for three chunks, because
 * colours and screen contents must be remembered between calls to Next. WithoutEscapes is checked
 * apart from both, as a filter that leaves only the text.
 */
#include "testing/fewest_bytes.h"

#include <gtest/gtest.h>

namespace quill::testing {
namespace {

TEST(FewestBytesTest, KeepsWhatShowsAndDropsWhatDoesNot) {
  const struct {
    const char* Name;
    bool Utf8, Ansi;
    std::string_view In, Out;
  } cases[] = {
      {"the first colour needs a reset", false, true, "\x1b[32mok", "\x1b[0;32mok"},
      {"a colour waits for its glyph", false, true, "\x1b[0;32mA\x1b[1;37m  \r\nB",
       "\x1b[0;32mA  \r\n\x1b[1;37mB"},
      {"the last of several changes, shortest", false, true, "\x1b[0;32mA\x1b[0;31m \x1b[0;1;32mB",
       "\x1b[0;32mA \x1b[1mB"},
      {"dimmer needs a reset", false, true, "\x1b[0;1;32mA\x1b[0;32mB", "\x1b[0;1;32mA\x1b[0;32mB"},
      {"blinking", false, true, "\x1b[0;32mA\x1b[5;32mB", "\x1b[0;32mA\x1b[5mB"},
      {"a clear of a blank screen", false, true, "\x1b[2J\x1b[H\x1b[2J\x1b[Hx", "\x1b[2J\x1b[Hx"},
      {"other sequences stay", false, true, "\x1b[5;10Hx", "\x1b[5;10Hx"},
      {"a UTF-8 glyph takes its colour once", true, true, "\x1b[0;32m\xE2\x88\xA9",
       "\x1b[0;32m\xE2\x88\xA9"},
      {"code page 437 bytes are glyphs", false, true, "\x1b[0;32m\xEF", "\x1b[0;32m\xEF"},
      {"plain: no sequences, one form feed", false, false, "\f\fred\r\n", "\fred\r\n"},
  };
  for (const auto& c : cases) {
    FewestBytes fewest(c.Utf8, c.Ansi);
    EXPECT_EQ(fewest.Next(c.In), c.Out) << c.Name;
  }
}

TEST(FewestBytesTest, StateCarriesOverAndTheEndLeavesTheDefaultColours) {
  FewestBytes fewest(false, true);
  EXPECT_EQ(fewest.Next("\x1b[2J\x1b[H\x1b[0;1;37mprompt \x1b[0;32m"),
            "\x1b[2J\x1b[H\x1b[0;1;37mprompt ");
  // The first chunk ended in green with no glyph to show it, so that colour is still owed and
  // comes out here, just before the g. The clear is sent again because text has been written since
  // the last one.
  EXPECT_EQ(fewest.Next("\x1b[2J\x1b[Hgreen"), "\x1b[2J\x1b[H\x1b[0;32mgreen");
  EXPECT_EQ(fewest.Next("\x1b[0m", true), "\x1b[0m");
}

TEST(FewestBytesTest, TextWithoutEscapes) {
  EXPECT_EQ(WithoutEscapes("\x1b[0;32mShall\x1b"
                           "7\x1b[25Hstatus\x1b"
                           "8 you"),
            "Shall you");
}

}  // namespace
}  // namespace quill::testing
