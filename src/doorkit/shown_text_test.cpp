#include "doorkit/shown_text.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(ShownTextTest, NoControlOfAnyFormSurvives) {
  const struct {
    const char* Name;
    std::string_view Text;
    Charset TextCharset;
    std::string_view Shown;
  } cases[] = {
      {"plain text", "Miles McDonald", Charset::kUtf8, "Miles McDonald"},
      {"C0 and DEL", "a\x1b[2Jb\x07\tc\x7f\r\n", Charset::kCp437, "a[2Jbc"},
      {"window title", "\x1b]0;pwned\x07Rex", Charset::kUtf8, "]0;pwnedRex"},
      {"UTF-8 CSI",
       "\xC2\x9B"
       "2J"
       "ok",
       Charset::kUtf8, "2Jok"},
      {"UTF-8 OSC and ST",
       "\xC2\x9D"
       "0;t\xC2\x9C"
       "x",
       Charset::kUtf8, "0;tx"},
      {"raw C1 in UTF-8 text is malformed",
       "\x9B"
       "2J\x90q",
       Charset::kUtf8, "2Jq"},
      {"overlong ESC",
       "\xC0\x9B\xE0\x80\x9B"
       "x",
       Charset::kUtf8, "x"},
      {"UTF-8 letters become the code page's", "M\xC3\xBCller \xE2\x95\x90", Charset::kUtf8,
       "M\x81ller \xCD"},
      {"a character the code page lacks",
       "\xE2\x82\xAC"
       "5",
       Charset::kUtf8, "?5"},
      {"an incomplete sequence at the end", "ab\xE2\x95", Charset::kUtf8, "ab"},
      {"code page letters stay", "M\x81ller \xCD\xEF", Charset::kCp437, "M\x81ller \xCD\xEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.Text, c.TextCharset), c.Shown) << c.Name;
}

// Every code point up to U+009F and DEL, between two letters. The controls are C0 (below
// U+0020), DEL and C1 (U+0080 to U+009F); in code page 437 text the bytes 128 to 159 are the
// code page's letters, and a C1 byte on its own in UTF-8 text is no character at all.
TEST(ShownTextTest, EachControlGoesAndEachOtherCharacterStaysInBothCharacterSets) {
  for (char32_t point = 0; point <= 0x9F; ++point) {
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    const char byte = static_cast<char>(point);
    const std::string raw = std::string("a") + byte + "b";
    const std::string utf8 = point < 0x80
                                 ? raw
                                 : std::string("a") + static_cast<char>(0xC0 | point >> 6) +
                                       static_cast<char>(0x80 | (point & 0x3F)) + "b";
    const std::string kept = control ? "ab" : raw;
    EXPECT_EQ(ShownText(utf8, Charset::kUtf8), kept) << "UTF-8 U+" << std::hex << uint32_t{point};
    EXPECT_EQ(ShownText(raw, Charset::kCp437), point < 0x80 ? kept : raw)
        << "code page 437 byte " << std::hex << uint32_t{point};
    if (point >= 0x80) {
      EXPECT_EQ(ShownText(raw, Charset::kUtf8), "ab")
          << "raw byte in UTF-8 " << std::hex << uint32_t{point};
    }
  }
}

TEST(ShownTextTest, ALongTextIsCutAndSaysSo) {
  EXPECT_EQ(ShownText("abcdefghij", Charset::kCp437, 10), "abcdefghij");
  EXPECT_EQ(ShownText("abcdefghijk", Charset::kCp437, 10), "abcdefg...");
  // Characters are counted after the controls went, and a UTF-8 letter is one.
  EXPECT_EQ(ShownText("\x1b\x1b\x1b\xC3\xBC"
                      "bcdefghij",
                      Charset::kUtf8, 10),
            "\x81"
            "bcdefghij");
  EXPECT_EQ(ShownText(std::string(100000, '\x1b') + "x", Charset::kCp437, 10), "x");
}

TEST(ShownTextTest, ANameKeepsNoBlankThatAControlLeftAtEitherEnd) {
  EXPECT_EQ(ShownName(std::string_view("TSTNhe \0", 8), 20), "TSTNhe");
  EXPECT_EQ(ShownName("\x1b Rex\x07 \x1b", 20), "Rex");
  EXPECT_EQ(ShownName("Gwen  Dolyn", 20), "Gwen  Dolyn");
}

}  // namespace
}  // namespace quill
