// Every screen of the market against its golden file in tests/golden/screens/: one file per
// screen, each found in the directory and run as a test of its own through the real QUILLABY.
// A file names the way to its screen, then the foreground colour in force where the screen starts
// (0-15, the PC colours), and after the line "screen:" holds the bytes the caller gets after the
// last step, up to the next prompt or the program's end:
//
//   # what the screen shows
//   player 1
//   keys y \s a \s b
//   colour 15
//   screen:
//   <the bytes>
//
// `player` is the record of tests/golden/host/player.dat that the caller plays. Each word of
// `keys` is one step, typed once the program waits for a key; \s is a space, \r is Enter. Where
// the program still runs after the screen, its input is closed: the line drops, and the bytes
// that go out then end the file. For a new screen, write its first three lines and run
// QUILL_REGENERATE_GOLDEN=1 build/test/quill_e2e_tests --gtest_filter='*GoldenScreen*', which
// writes the colour and bytes anew of every file that differs, failing with the difference; read
// them before committing, and run again without the setting.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "golden_support.h"

namespace quill::testing {
namespace {

constexpr std::string_view kScreenLine = "screen:\n";

// The foreground colour (0-15) in force after the bytes, for a terminal that starts in light
// grey: the colour sequences' parameters 0 (light grey, not bright), 1 (bright), 22 (not bright)
// and 30-37.
int ForegroundAfter(std::string_view bytes) {
  static constexpr int kPcColourOfAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  int base = 7;
  bool bright = false;
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 2)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string_view::npos || bytes[end] != 'm') continue;
    // "ESC [ m" and an empty parameter are 0.
    std::istringstream parameters(std::string(bytes.substr(at + 2, end - at - 2)) + ";");
    for (std::string parameter; std::getline(parameters, parameter, ';');) {
      const int p = parameter.empty() ? 0 : std::stoi(parameter);
      if (p == 0) base = 7, bright = false;
      if (p == 1) bright = true;
      if (p == 22) bright = false;
      if (p >= 30 && p <= 37) base = kPcColourOfAnsi[p - 30];
    }
  }
  return base + (bright ? 8 : 0);
}

std::vector<std::string> ScreenNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(GoldenPath("screens"))) {
    if (entry.path().extension() == ".screen") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct ScreenWay {
  std::string Way;  // the lines that name the way to the screen
  int Player = -1;
  std::vector<std::string> Steps;
};

std::string Unescaped(std::string word) {
  for (const auto& [escape, key] : {std::pair{"\\s", " "}, std::pair{"\\r", "\r"}}) {
    for (size_t at = word.find(escape); at != std::string::npos; at = word.find(escape, at)) {
      word.replace(at, 2, key);
      at += 1;
    }
  }
  return word;
}

ScreenWay ReadScreenWay(const std::string& file) {
  ScreenWay way;
  // A new file has no screen yet: all of it names the way.
  std::istringstream lines(file.substr(0, file.find(kScreenLine)));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "colour") continue;  // the test writes it
    way.Way += line + "\n";
    if (keyword == "player") {
      words >> way.Player;
    } else if (keyword == "keys") {
      for (std::string word; words >> word;) way.Steps.push_back(Unescaped(word));
    } else if (!keyword.empty() && keyword[0] != '#') {
      ADD_FAILURE() << "unknown line: " << line;
    }
  }
  if (way.Player < 0) ADD_FAILURE() << "no player line";
  return way;
}

class GoldenScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenScreen, IsShownByteForByte) {
  const std::string file = "screens/" + GetParam() + ".screen";
  const ScreenWay way = ReadScreenWay(ReadGolden(file));
  ASSERT_GE(way.Player, 0);
  HostFixture host;
  UseGoldenHost(host, way.Player);
  const GoldenRun run = RunOnPipes(host, way.Steps);
  EXPECT_EQ(run.ExitCode, 0) << run.Log;
  const std::string_view before = std::string_view(run.Output).substr(0, run.LastStepAt);
  ExpectGolden(file, way.Way + "colour " + std::to_string(ForegroundAfter(before)) + "\n" +
                         std::string(kScreenLine) + run.Output.substr(run.LastStepAt));
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreen, ::testing::ValuesIn(ScreenNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace quill::testing
