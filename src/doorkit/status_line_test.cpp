#include "doorkit/status_line.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(StatusLineTest, TextPlacesNameProgramAndTime) {
  struct Case {
    const char* name;
    StatusLineContent content;
    int columns;
    std::string text;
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
    EXPECT_EQ(StatusLineText(c.content, c.columns), c.text) << c.name;
    EXPECT_EQ(StatusLineText(c.content, c.columns).size(), static_cast<size_t>(c.columns))
        << c.name;
  }
}

TEST(StatusLineTest, DrawingKeepsTheCursorAndItsColour) {
  EXPECT_EQ(StatusLineDraw("abc", 25, 14, 1),
            "\x1b"
            "7\x1b[25;1H\x1b[0;1;33;44mabc\x1b"
            "8");
  EXPECT_EQ(StatusLineDraw("x", 24, 0, 7),
            "\x1b"
            "7\x1b[24;1H\x1b[0;30;47mx\x1b"
            "8");
  EXPECT_EQ(StatusLineReserve(25),
            "\x1b"
            "7\x1b[1;24r\x1b"
            "8");
  EXPECT_EQ(StatusLineRelease(25),
            "\x1b"
            "7\x1b[r\x1b[25;1H\x1b[0m\x1b[2K\x1b"
            "8\x1b[0m");
  EXPECT_EQ(StatusLineErase(24),
            "\x1b"
            "7\x1b[24;1H\x1b[0m\x1b[2K\x1b"
            "8");
}

}  // namespace
}  // namespace quill
