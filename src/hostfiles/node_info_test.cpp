/*
 * Feeds whole node information files from memory to ParseNodeInfo and checks the index, the name
 * and the exit code that come of them. Most tests go through Parse, which sets up a fresh run and
 * turns a run-time error into an exit code. A test usually puts its own first line before kRest,
 * so that the display name is the sixth line read.
 */
#include "hostfiles/node_info.h"

#include <gtest/gtest.h>

#include "base/program_end.h"
#include "hostfiles/run.h"
#include "testing/system_env.h"

namespace quill {
namespace {

// Lines 2 to 14 of a node information file, after line 1.
constexpr std::string_view kRest =
    "0\r\nReal Name\r\nAlias\r\n1\r\nSir "
    "Display\r\nCity\r\nPhone\r\n0\r\n0\r\n0\r\nx\r\ny\r\nz\r\n";

// A run that parses content: its exit code (0, or the run-time error's number) and what it read
// into a run that held other values before.
struct Parsed {
  int ExitCode = -1;
  struct {
    uint16_t PlayerIndex;
    std::string DisplayName;
  } Run;
};

Parsed Parse(std::string_view content) {
  testing::SystemEnv system;
  Run run(system.RunEnv);
  // Neither value occurs in a test's content, so a field the parser failed to set would show up as
  // 999 or "before" instead of passing as a default.
  run.PlayerIndex = 999;
  run.DisplayName = "before";
  const int exit_code = RunProgram([&](ExitProcedures&) { ParseNodeInfo(content, run); });
  return {exit_code, {run.PlayerIndex, run.DisplayName}};
}

TEST(NodeInfoTest, PlayerIndexFromEachKindOfFirstLine) {
  // Blanks before the number are passed over, and a blank after it ends it, so the words behind do
  // not matter. The index is the low 16 bits: -1 is all ones, so 65535, and 65537 is 65536 + 1, so
  // 1.
  const struct {
    const char* Name;
    std::string_view Line1;
    uint16_t Index;
  } cases[] = {
      {"plain", "5\r\n", 5},
      {"trailing words", "5 and more words\r\n", 5},
      {"leading blanks", "   7\r\n", 7},
      {"minus one is the low 16 bits", "-1\r\n", 65535},
      {"hexadecimal", "$1F\r\n", 31},
      {"low 16 bits of a large number", "65537\r\n", 1},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(std::string(c.Line1) + std::string(kRest));
    EXPECT_EQ(parsed.ExitCode, 0) << c.Name;
    EXPECT_EQ(parsed.Run.PlayerIndex, c.Index) << c.Name;
    EXPECT_EQ(parsed.Run.DisplayName, "Sir Display") << c.Name;
  }
}

TEST(NodeInfoTest, AnEmptyLineBeforeTheNumberIsSkippedAndEveryLaterLineMovesDown) {
  // The blank line is passed over while the first number is looked for, so 5 comes from the file's
  // second line and the reads after it stay in step with kRest.
  const Parsed parsed = Parse("\r\n5\r\n" + std::string(kRest));
  EXPECT_EQ(parsed.Run.PlayerIndex, 5);
  EXPECT_EQ(parsed.Run.DisplayName, "Sir Display");  // taken from the file's seventh line
}

TEST(NodeInfoTest, MalformedNumbersAreBadNumericFormat) {
  // "5x" fails where "5 and more words" passes, because no blank parts the number from the letter.
  // 4294967296 is 2 to the 32nd, too large for the number itself, while 65537 above is only cut
  // afterwards.
  for (std::string_view line1 : {"five\r\n", "5x\r\n", "$\r\n", "4294967296\r\n", "--1\r\n"}) {
    EXPECT_EQ(Parse(std::string(line1) + std::string(kRest)).ExitCode, 106) << line1;
  }
  // The bad text is the fifth line, a number line whose value the run does not keep; its form is
  // checked all the same.
  EXPECT_EQ(Parse("1\r\n2\r\nt\r\nt\r\nnot a number\r\n").ExitCode, 106);
}

// The number a line quotes in the cause shows its NUL bytes: "0\0" is no "0".
TEST(NodeInfoTest, AMalformedNumberIsQuotedWithItsNuls) {
  static std::string noted;
  testing::SystemEnv system;
  system.RunEnv.Notes.Write = [](std::string_view text) { noted = text; };
  quill::Run run(system.RunEnv);
  // The length 5 is given because a string built from the bare literal would end at its first NUL:
  // it counts "0", two NULs, CR and LF.
  const std::string content = std::string("0\0\0\r\n", 5) + std::string(kRest);
  EXPECT_EQ(RunProgram([&](ExitProcedures&) { ParseNodeInfo(content, run); }), 106);
  EXPECT_NE(noted.find("a number line holds \"0^@^@\""), std::string::npos) << noted;
}

TEST(NodeInfoTest, AnEmptyFileGivesIndexZeroAndNoName) {
  // Reading past the end gives 0 and an empty text and no error, and both replace the values Parse
  // put into the run.
  const Parsed parsed = Parse("");
  EXPECT_EQ(parsed.ExitCode, 0);
  EXPECT_EQ(parsed.Run.PlayerIndex, 0);
  EXPECT_EQ(parsed.Run.DisplayName, "");
}

TEST(NodeInfoTest, TheDisplayNameIsCutAt255) {
  const Parsed parsed = Parse("0\r\n0\r\na\r\nb\r\n1\r\n" + std::string(300, 'n') + "\r\nc\r\n");
  EXPECT_EQ(parsed.Run.DisplayName, std::string(255, 'n'));
}

TEST(NodeInfoTest, EveryTruncationEitherParsesOrIsBadNumericFormat) {
  const std::string whole = "12\r\n" + std::string(kRest);
  // The lengths run from the empty file to the whole one, so cuts also fall inside a number and
  // between CR and LF.
  for (size_t length = 0; length <= whole.size(); ++length) {
    const int code = Parse(whole.substr(0, length)).ExitCode;
    EXPECT_TRUE(code == 0 || code == 106) << "length " << length;
  }
}

}  // namespace
}  // namespace quill
