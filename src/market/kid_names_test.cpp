/*
 * Draws names through DrawKidName from a real names.txt and checks the spread of the draws, the
 * empty name past the end, the cut to 255 characters and the errors for bad files. The tests on
 * KidNamesTest write the file first and draw afterwards, since DrawKidName finds it through the
 * ProgramDir that SetUp puts in run_. The last test draws nothing: it reads the list that ships
 * with the module and checks its form.
 */
#include "market/kid_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "hostfiles/run.h"
#include "testing/host_fixture.h"
#include "testing/system_env.h"

namespace quill {
namespace {

using testing::HostFixture;

// Draws from a names list beside a fixture's program, as the shop does.
class KidNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { run_.ProgramDir = host_.ProgramDir(); }
  void WriteNames(std::string_view content) { host_.WriteFile("program/names.txt", content); }

  std::map<std::string, int> Draw(int times) {
    std::map<std::string, int> drawn;
    for (int i = 0; i < times; ++i) ++drawn[DrawKidName(run_)];
    return drawn;
  }

  HostFixture host_;
  testing::SystemEnv system_;
  // Built from system_.RunEnv, so system_ must stay declared above it: members are initialised in
  // the order of their declaration.
  quill::Run run_{system_.RunEnv};
};

// Every draw seeds afresh from the time of day; draws in quick succession must still spread
// evenly over the names, line 1 (the count) never among them.
TEST_F(KidNamesTest, ManyDrawsNameEveryKidEvenlyAndNoneOutsideTheList) {
  WriteNames("5\r\nAsh\r\nBirch\r\nCedar\r\nDamson\r\nElm\r\nNot listed\r\n");
  const std::map<std::string, int> drawn = Draw(5000);
  const std::set<std::string> listed = {"Ash", "Birch", "Cedar", "Damson", "Elm"};
  for (const auto& [name, count] : drawn) {
    EXPECT_TRUE(listed.contains(name)) << "drawn but not listed: \"" << name << "\"";
    // 1000 expected, a standard deviation of about 28.
    EXPECT_GT(count, 850) << name;
    EXPECT_LT(count, 1150) << name;
  }
  // The loop has shown that only listed names were drawn, so equal sizes mean that none was left
  // out.
  EXPECT_EQ(drawn.size(), listed.size());
}

TEST_F(KidNamesTest, ACountBeyondTheLinesDrawsEmptyNamesToo) {
  WriteNames("3\r\nAsh\r\nBirch\r\n");
  std::set<std::string> drawn;
  for (const auto& [name, count] : Draw(300)) drawn.insert(name);
  EXPECT_EQ(drawn, (std::set<std::string>{"", "Ash", "Birch"}));
}

TEST_F(KidNamesTest, NamesAreUsedUnchangedAndCutTo255Characters) {
  const std::string long_name = "`#" + std::string(300, 'x');
  WriteNames("1\r\n" + long_name + "\r\n");
  EXPECT_EQ(DrawKidName(run_), long_name.substr(0, 255));
  WriteNames("1\r\n  `%Snow drop `2 \r\n");
  EXPECT_EQ(DrawKidName(run_), "  `%Snow drop `2 ");
}

TEST_F(KidNamesTest, ANamesFileThatIsNoRegularFileOrTooLargeIsARunTimeError) {
  for (const testing::BadFile kind : testing::kBadFiles) {
    host_.PlaceBadFile("program/names.txt", kind, kNamesFileBound);
    ::testing::internal::CaptureStderr();
    const int exit_code = RunProgram([&](ExitProcedures&) { DrawKidName(run_); });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit_code, kind == testing::BadFile::kOneByteTooMany ? 100 : 5) << BadFileName(kind);
  }
}

// The list that ships with the module: its count matches its names, so no kid goes unnamed.
TEST(ShippedKidNamesTest, TheCountMatchesTheNamesOnCrLfLines) {
  HostFixture host;
  const std::string content = host.ReadFile("program/names.txt");
  // Has to stop the test on failure: without a last CR LF, find would give npos, end + 2 would
  // wrap round to 1 and the loop below would not end.
  ASSERT_TRUE(content.ends_with("\r\n"));
  std::vector<std::string> lines;
  for (size_t start = 0; start < content.size();) {
    const size_t end = content.find("\r\n", start);
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::to_string(lines.size() - 1));
  EXPECT_GE(lines.size() - 1, 200u);
  std::set<std::string> seen;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& name = lines[i];
    EXPECT_FALSE(name.empty()) << "line " << i + 1;
    EXPECT_LE(name.size(), 40u) << name;
    // The split was at CR LF pairs, so a lone CR or LF would still be inside the name here.
    EXPECT_EQ(name.find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
    for (unsigned char c : name) EXPECT_TRUE(c >= ' ' && c < 127) << name;
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
  }
}

}  // namespace
}  // namespace quill
