#include "hostfiles/node_info.h"

#include <gtest/gtest.h>

#include "base/program_end.h"

namespace quill {
namespace {

// Lines 2 to 14 of a node information file, after line 1.
constexpr std::string_view kRest =
    "0\r\nReal Name\r\nAlias\r\n1\r\nSir Display\r\nCity\r\nPhone\r\n0\r\n0\r\n0\r\nx\r\ny\r\nz\r\n";

// The exit code of a run that parses content: 0, or the run-time error's number.
int ParseExitCode(std::string_view content) {
  static std::string g_content;
  g_content = std::string(content);
  return RunProgram([](int, char**) { ParseNodeInfo(g_content); }, 0, nullptr);
}

TEST(NodeInfoTest, PlayerIndexFromEachKindOfFirstLine) {
  const struct {
    const char* name;
    std::string_view line1;
    uint16_t index;
  } cases[] = {
      {"plain", "5\r\n", 5},
      {"trailing words", "5 and more words\r\n", 5},
      {"leading blanks", "   7\r\n", 7},
      {"minus one is the low 16 bits", "-1\r\n", 65535},
      {"hexadecimal", "$1F\r\n", 31},
      {"low 16 bits of a large number", "65537\r\n", 1},
  };
  for (const auto& c : cases) {
    PlayerIndex = 999;
    ParseNodeInfo(std::string(c.line1) + std::string(kRest));
    EXPECT_EQ(PlayerIndex, c.index) << c.name;
    EXPECT_EQ(DisplayName, "Sir Display") << c.name;
  }
}

TEST(NodeInfoTest, AnEmptyLineBeforeTheNumberIsSkippedAndEveryLaterLineMovesDown) {
  ParseNodeInfo("\r\n5\r\n" + std::string(kRest));
  EXPECT_EQ(PlayerIndex, 5);
  EXPECT_EQ(DisplayName, "Sir Display");  // taken from the file's seventh line
}

TEST(NodeInfoTest, MalformedNumbersAreBadNumericFormat) {
  for (std::string_view line1 : {"five\r\n", "5x\r\n", "$\r\n", "4294967296\r\n", "--1\r\n"}) {
    EXPECT_EQ(ParseExitCode(std::string(line1) + std::string(kRest)), 106) << line1;
  }
  EXPECT_EQ(ParseExitCode("1\r\n2\r\nt\r\nt\r\nnot a number\r\n"), 106);
}

TEST(NodeInfoTest, AnEmptyFileGivesIndexZeroAndNoName) {
  EXPECT_EQ(ParseExitCode(""), 0);
  EXPECT_EQ(PlayerIndex, 0);
  EXPECT_EQ(DisplayName, "");
}

TEST(NodeInfoTest, TheDisplayNameIsCutAt255) {
  ParseNodeInfo("0\r\n0\r\na\r\nb\r\n1\r\n" + std::string(300, 'n') + "\r\nc\r\n");
  EXPECT_EQ(DisplayName, std::string(255, 'n'));
}

TEST(NodeInfoTest, EveryTruncationEitherParsesOrIsBadNumericFormat) {
  const std::string whole = "12\r\n" + std::string(kRest);
  for (size_t length = 0; length <= whole.size(); ++length) {
    const int code = ParseExitCode(whole.substr(0, length));
    EXPECT_TRUE(code == 0 || code == 106) << "length " << length;
  }
}

}  // namespace
}  // namespace quill
