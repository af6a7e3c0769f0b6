#include "market/market_square.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/program_end.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

// The screens word for word are golden files of the end-to-end tests
// (tests/golden/screens/entrance*.screen, square*.screen); these tell the ways out apart.
constexpr std::string_view kRefused = "N\n\n`2You turn, and run back to the realm.";
constexpr std::string_view kOlderVersion = "This is version 1.11\n";
// The line end is part of the text so that it cannot pass for the start of the 1.11 line.
constexpr std::string_view kVersion = "This is version 1.1\n";
constexpr std::string_view kSquarePrompt = "What do you wish to do? [`5G`2]:`% ";

TEST(EntranceTest, RefusingEndsWithTheOlderVersionText) {
  for (std::string_view key : {"n", "\r", " ", "x"}) {
    HostFixture host;
    const std::string before = host.PlayerFileBytes();
    // The k answers the MORE prompt that follows the refusal.
    EXPECT_EQ(host.RunDoor(std::string(key) + "k"), 0) << key;
    const std::string& transcript = host.Transcript();
    EXPECT_NE(transcript.find(kRefused), std::string::npos) << key << "\n" << transcript;
    EXPECT_TRUE(transcript.ends_with(kOlderVersion)) << key << "\n" << transcript;
    EXPECT_EQ(transcript.find(kSquarePrompt), std::string::npos) << key;
    EXPECT_EQ(host.PlayerFileBytes(), before);
    EXPECT_FALSE(host.Exists("host/player.daX"));
    EXPECT_TRUE(host.Exists("program/bank.daX"));
    EXPECT_FALSE(host.Exists("ERROR.LOG"));
  }
}

TEST(MarketSquareTest, EnteringShowsTheSquareAndGLeaves) {
  HostFixture host;
  // y enters, k passes the MORE prompt, g leaves the square and k passes the last MORE.
  EXPECT_EQ(host.RunDoor("ykgk"), 0);
  const std::string& transcript = host.Transcript();
  const size_t entered = transcript.find("[`5N`2]:`% Y\n\f");
  ASSERT_NE(entered, std::string::npos) << transcript;
  const size_t square = transcript.find(kSquarePrompt, entered);
  ASSERT_NE(square, std::string::npos) << transcript;
  EXPECT_EQ(transcript.find(kSquarePrompt, square + 1), std::string::npos) << transcript;
  EXPECT_TRUE(transcript.ends_with(kVersion)) << transcript;
}

TEST(MarketSquareTest, FiftyShopVisitsEachRedrawTheWholeSquare) {
  HostFixture host;
  // Each visit opens a shop and leaves it again at once.
  constexpr std::string_view kVisits[] = {"ulk",  "Ulk",  "r k ", "R k ", "a l ",
                                          "A l ", "ckLk", "CkLk", "ekLk", "EkLk"};
  std::string keys = "yk";
  // Goes through the ten visits five times. A visit must hold exactly the keys its shop takes, as
  // one left over would be read by the square as the next choice.
  for (int i = 0; i < 50; ++i) keys += kVisits[i % std::size(kVisits)];
  keys += "\rk";
  host.RunDoor(keys);
  const std::string transcript = host.Transcript();
  const std::string_view menu = "      (`4R`2)`@ahkar`2's Pet Shop\n";
  size_t count = 0;
  for (size_t at = transcript.find(menu); at != std::string::npos;
       at = transcript.find(menu, at + 1)) {
    ++count;
  }
  // The first drawing and one more after each of the 50 visits.
  EXPECT_EQ(count, 51u);
  EXPECT_TRUE(transcript.ends_with(kVersion)) << transcript;
}

// Both ways out end the run as planned: the closing lines, the 200 ms pause after them, then the
// run's end with exit code 0 and the way out in the run's line in QUILLABY.LOG. A line that drops
// during the pause ends the run as a dropped line.
TEST(ClosingLinesTest, EachWayOutPausesAfterTheLinesAndEndsTheRunWithItsCause) {
  const struct {
    const char* Name;
    const char* Keys;
    std::string_view Version;
    bool DropInPause;
    const char* End;
  } cases[] = {
      {"left at the entrance", "nk", kOlderVersion, false, "left at the entrance"},
      {"left at the square", "ykgk", kVersion, false, "left at the square"},
      {"the line drops in the entrance's pause", "nk", kOlderVersion, true, "the line dropped"},
      {"the line drops in the square's pause", "ykgk", kVersion, true, "the line dropped"},
  };
  for (const auto& c : cases) {
    HostFixture host;
    // The first wait once the closing lines are shown is the pause; the clock moves only in
    // waits, so its length is the time since the wait before.
    int64_t last_wait_ends = 0, pause = -1;
    host.RunClock().OnSleep([&](int64_t now) {
      const int64_t began = std::exchange(last_wait_ends, now);
      if (pause >= 0 || !host.Transcript().ends_with(c.Version)) return;
      pause = now - began;
      if (c.DropInPause) EndProgram(0, EndCause::kLineDropped);
    });
    EXPECT_EQ(host.RunDoor(c.Keys), 0) << c.Name;
    EXPECT_EQ(pause, 200) << c.Name;
    const std::string& transcript = host.Transcript();
    EXPECT_TRUE(transcript.ends_with(
        "The Quillabyrne was written by the Quillabyrne developers.\n" + std::string(c.Version)))
        << c.Name << "\n"
        << transcript;
    // The run's one line, its last.
    const std::string log = host.ReadFile("QUILLABY.LOG");
    const size_t run_line = log.find("run of Tester, started ");
    EXPECT_NE(run_line, std::string::npos) << c.Name << "\n" << log;
    EXPECT_EQ(log.find("run of ", run_line + 1), std::string::npos) << c.Name << "\n" << log;
    EXPECT_TRUE(log.ends_with(": " + std::string(c.End) + "; exit code 0\n")) << c.Name << "\n"
                                                                              << log;
  }
}

}  // namespace
}  // namespace quill
