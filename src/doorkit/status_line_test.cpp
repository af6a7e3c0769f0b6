/*
 * Pins the status line's output byte for byte: the row's text at several widths, the escape
 * strings that draw, reserve, erase and release it, and the column range a redraw needs. The
 * functions keep no state, so each table row stands alone, and each expected string is written out
 * in full.
 */
#include "doorkit/status_line.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// The middle is centred first and the name gets what is left of it: 24 characters in 80 columns
// start at index 28, so with a space on either side 26 characters of the name fit.
TEST(StatusLineTest, TextPlacesNameProgramAndTime) {
  struct Case {
    const char* Name;
    StatusLineContent Content;
    int Columns;
    std::string Text;
  } cases[] = {
      {"eighty columns",
       {"Tester", "The Quillabyrne", "1", 42},
       80,
       " Tester                     The Quillabyrne - Node 1                42 min left "},
      {"no time limit",
       {"", "The Quillabyrne", "12", std::nullopt},
       80,
       "                           The Quillabyrne - Node 12              no time limit "},
      {"narrow: the time goes, the name is cut",
       {"Tester", "The Quillabyrne", "12", 1},
       40,
       " Teste The Quillabyrne - Node 12        "},
      {"a long name is cut short of the middle",
       {std::string(40, 'N'), "The Quillabyrne", "1", 1},
       80,
       " " + std::string(26, 'N') + " The Quillabyrne - Node 1                 1 min left "},
      {"narrow: the middle stays whole",
       {"Somebody Long", "The Quillabyrne", "1", 5},
       24,
       "The Quillabyrne - Node 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusLineText(c.Content, c.Columns), c.Text) << c.Name;
    // Checked apart from the text, so a literal typed with the wrong width fails too.
    EXPECT_EQ(StatusLineText(c.Content, c.Columns).size(), static_cast<size_t>(c.Columns))
        << c.Name;
  }
}

TEST(StatusLineTest, DrawingKeepsTheCursorAndItsColour) {
  const struct {
    const char* Name;
    std::string Drawn;
  } cases[] = {
      {"colour unknown: reset", StatusLineDraw("abc", 25, 1, 14, 1, -1)},
      {"from dim green", StatusLineDraw("abc", 25, 1, 14, 1, 2)},
      {"from bright white", StatusLineDraw("abc", 25, 1, 14, 1, 15)},
      {"from yellow itself", StatusLineDraw("abc", 25, 1, 14, 1, 14)},
      {"from a blinking colour", StatusLineDraw("abc", 25, 1, 14, 1, 30)},
      {"dim on grey from bright", StatusLineDraw("x", 24, 1, 0, 7, 15)},
      {"from a column", StatusLineDraw("59", 25, 71, 14, 1, 15)},
  };
  // Matched to `cases` by index, so a new case needs its string at the same place here. The
  // literals break after `\x1b` because a following 7 or 8 would be read as part of the hex
  // escape.
  const std::string_view expected[] = {
      "\x1b"
      "7\x1b[25H\x1b[0;1;33;44mabc\x1b"
      "8",
      "\x1b"
      "7\x1b[25H\x1b[1;33;44mabc\x1b"
      "8",
      "\x1b"
      "7\x1b[25H\x1b[33;44mabc\x1b"
      "8",
      "\x1b"
      "7\x1b[25H\x1b[44mabc\x1b"
      "8",
      "\x1b"
      "7\x1b[25H\x1b[0;1;33;44mabc\x1b"
      "8",
      "\x1b"
      "7\x1b[24H\x1b[0;30;47mx\x1b"
      "8",
      "\x1b"
      "7\x1b[25;71H\x1b[33;44m59\x1b"
      "8",
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].Drawn, expected[i]) << cases[i].Name;
  EXPECT_EQ(StatusLineReserve(25),
            "\x1b"
            "7\x1b[1;24r\x1b"
            "8");
  // The last reset is needed because the cursor restore before it can bring the saved colours
  // back.
  EXPECT_EQ(StatusLineRelease(25),
            "\x1b"
            "7\x1b[r\x1b[25H\x1b[0m\x1b[2K\x1b"
            "8\x1b[0m");
  EXPECT_EQ(StatusLineErase(24),
            "\x1b"
            "7\x1b[24H\x1b[0m\x1b[2K\x1b"
            "8");
}

// Ranges are half-open: going from "10" to " 9" changes columns 7 and 8, giving {7, 9}.
TEST(StatusLineTest, ARedrawTakesOnlyTheColumnsThatChanged) {
  const struct {
    const char* Name;
    std::string_view Drawn, Now;
    std::pair<size_t, size_t> Change;
  } cases[] = {
      {"nothing drawn yet: all of it", "", "Tester  59 min left", {0, 19}},
      {"the minutes", "Tester  59 min left", "Tester  58 min left", {9, 10}},
      {"a digit fewer", "Tester 10 min left ", "Tester  9 min left ", {7, 9}},
      {"nothing changed", "Tester  59 min left", "Tester  59 min left", {19, 19}},
      {"a new width: all of it", "Tester", "Tester ", {0, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusLineChange(c.Drawn, c.Now), c.Change) << c.Name;
}

}  // namespace
}  // namespace quill
