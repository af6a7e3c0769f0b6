/*
 * Writes coloured texts through the door writers to a scripted door and compares the door's
 * transcript with the string it should hold, then checks StripColorCodes on its return value
 * alone, with no door. The table cases take a new kit each, so no colour carries from one to the
 * next; the second test keeps one kit for four calls, because the carried colour is what it
 * checks.
 */
#include "text/color_text.h"

#include <gtest/gtest.h>

#include "testing/scripted_door.h"

namespace quill {
namespace {

// The scripted door's transcript shows each colour change as its code, so a written text comes
// back as itself minus the codes that change nothing.
struct WriterCase {
  const char* Name;
  std::string_view Text;
  std::string_view Shown;
};

TEST(DoorWriterTest, WalksColourCodes) {
  const WriterCase cases[] = {
      {"empty text ends the line only", "", "\n"},
      {"a lone code sets the colour, then ends the line", "`%", "`%\n"},
      {"a leading code writes nothing before it", "`2green", "`2green\n"},
      {"two codes in a row", "`2`5x", "`2`5x\n"},
      {"a pair that is no code is dropped", "ab`zcd", "abcd\n"},
      {"a trailing backtick is dropped", "ab`", "ab\n"},
      {"two backticks then a letter", "``a", "a\n"},
      {"a code that sets the colour in force sends nothing", "`3a`3b", "`3ab\n"},
      {"the code characters", "`1`2`3`4`5`6`7`8`9`0`!`@`#`$`%.",
       "`1`2`3`4`5`6`7`8`9`0`!`@`#`$`%.\n"},
  };
  for (const WriterCase& c : cases) {
    testing::ScriptedKit kit;
    DoorWriteLn(kit.Kit(), c.Text);
    EXPECT_EQ(kit.Transcript(), c.Shown) << c.Name;
  }
}

TEST(DoorWriterTest, ColourStaysInForceAcrossTexts) {
  testing::ScriptedKit kit;
  DoorWriteLn(kit.Kit(), "`4red");
  DoorWrite(kit.Kit(), "still red");
  // Colour 4 is still in force from the first call, so this text, a lone code, leaves no trace in
  // the transcript.
  DoorWrite(kit.Kit(), "`4");
  DoorWriteLn(kit.Kit(), " and `2green");
  EXPECT_EQ(kit.Transcript(), "`4red\nstill red and `2green\n");
}

TEST(TextOperationsTest, StripColorCodes) {
  EXPECT_EQ(StripColorCodes("`0<`2MORE`0>"), "<MORE>");
  EXPECT_EQ(StripColorCodes("``a"), "a");
  EXPECT_EQ(StripColorCodes("plain"), "plain");
  EXPECT_EQ(StripColorCodes("The `0Green Dragon"), "The Green Dragon");
  EXPECT_EQ(StripColorCodes("end`"), "end");
}

}  // namespace
}  // namespace quill
