/*
 * Checks the text operations at their edges: the ends of the 32-bit range, runs with a sign or "$"
 * but no digits, texts that are empty or all blanks, and line ends in odd places.
 */
#include "base/plain_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {
namespace {

TEST(PlainTextTest, NumberAndUpperText) {
  EXPECT_EQ(NumberToText(0), "0");
  // The lowest value is written as a difference because the literal 2147483648 does not fit in a
  // 32-bit int.
  EXPECT_EQ(NumberToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(NumberToText(30000), "30000");
  EXPECT_EQ(UpperText("config"), "CONFIG");
  EXPECT_EQ(UpperText("Config \x84z"), "CONFIG \x84Z");  // accented letters stay
}

TEST(PlainTextTest, NumberRuns) {
  const struct {
    std::string_view Run;
    std::optional<int32_t> Number;
  } cases[] = {
      {"0", 0},
      {"+17", 17},
      {"-2147483648", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"$100000000", std::nullopt},
      {"-$10", -16},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"12a", std::nullopt},
      {" 1", std::nullopt},
  };
  // The quotes make an empty run or a leading blank visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(ParseNumberRun(c.Run), c.Number) << '"' << c.Run << '"';
}

TEST(PlainTextTest, Trim) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim(" \t\r\n\v\f"), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\fx\f"), "x");
  EXPECT_EQ(Trim("\fx \t", " \t"), "\fx");    // only the blanks named
  EXPECT_EQ(Trim("\xFFx\xA0"), "\xFFx\xA0");  // bytes above 127 are never blanks
}

TEST(PlainTextTest, SplitLines) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("\n"), Lines{""});
  EXPECT_EQ(SplitLines("a"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\n"), Lines{"a"});
  // The extra parentheses keep the commas within the braces from splitting the macro's arguments.
  EXPECT_EQ(SplitLines("a\r\n\nb\r"), (Lines{"a\r", "", "b\r"}));
  EXPECT_EQ(SplitLines("\n\nc"), (Lines{"", "", "c"}));
}

}  // namespace
}  // namespace quill
