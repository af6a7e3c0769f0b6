/*
 * Checks the timers against made-up clock values, so nothing sleeps. DueLimitEvent changes the
 * timers it is given, so the calls inside a test depend on their order, and a repeated check shows
 * that a warning is not given twice. The expected times lie on the marks themselves or one
 * millisecond before them, where a wrong comparison would show.
 */
#include "doorkit/line_timers.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

constexpr int64_t kStart = 1'000'000;
constexpr int64_t kMinute = 60'000;

TEST(LineTimersTest, TheTimeLimitWarnsOnceThenEnds) {
  LineTimers timers = StartTimers(10 * 60, 0, kStart);
  EXPECT_EQ(DueLimitEvent(timers, kStart), LimitEvent::kNone);
  // Ten minutes less the three-minute warning puts the first event at minute 7.
  EXPECT_EQ(NextLimitDue(timers), kStart + 7 * kMinute);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 7 * kMinute - 1), LimitEvent::kNone);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 7 * kMinute), LimitEvent::kTimeWarning);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 8 * kMinute), LimitEvent::kNone);
  EXPECT_EQ(NextLimitDue(timers), kStart + 10 * kMinute);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 10 * kMinute), LimitEvent::kTimeUp);
}

TEST(LineTimersTest, AShortLimitWarnsAtOnce) {
  LineTimers timers = StartTimers(90, 0, kStart);
  // 90 seconds is already under the three-minute mark, so the warning is due at the start.
  EXPECT_EQ(DueLimitEvent(timers, kStart), LimitEvent::kTimeWarning);
  EXPECT_EQ(MinutesLeft(timers, kStart), 2);
}

TEST(LineTimersTest, TheSysopsMinutes) {
  LineTimers timers = StartTimers(4 * 60, 0, kStart);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 2 * kMinute), LimitEvent::kTimeWarning);
  AddMinutes(timers, 5, kStart + 2 * kMinute);  // 7 minutes left: the warning may come again
  EXPECT_EQ(MinutesLeft(timers, kStart + 2 * kMinute), 7);
  // The end moved from minute 4 to minute 9, so the second warning falls due at minute 6.
  EXPECT_EQ(DueLimitEvent(timers, kStart + 6 * kMinute), LimitEvent::kTimeWarning);
  // Puts the end back at minute 4, two minutes in the past; MinutesLeft stops at 0 instead of
  // going negative.
  AddMinutes(timers, -5, kStart + 6 * kMinute);
  EXPECT_EQ(MinutesLeft(timers, kStart + 6 * kMinute), 0);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 6 * kMinute), LimitEvent::kTimeUp);

  LineTimers unlimited = StartTimers(std::nullopt, 0, kStart);
  AddMinutes(unlimited, -5, kStart);
  EXPECT_EQ(MinutesLeft(unlimited, kStart), std::nullopt);
  EXPECT_EQ(NextLimitDue(unlimited), std::nullopt);
  EXPECT_EQ(DueLimitEvent(unlimited, kStart + 1000 * kMinute), LimitEvent::kNone);
}

TEST(LineTimersTest, InactivityWarnsBeforeItEndsAndAKeyStartsItAgain) {
  LineTimers timers = StartTimers(std::nullopt, 300, kStart);
  EXPECT_EQ(NextLimitDue(timers), kStart + 270'000);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 270'000), LimitEvent::kInactivityWarning);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 280'000), LimitEvent::kNone);
  NoteKey(timers, kStart + 290'000);
  // Without the key at 290 s the run would end here; the key moves the warning to 560 s and the
  // end to 590 s.
  EXPECT_EQ(DueLimitEvent(timers, kStart + 300'000), LimitEvent::kNone);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 560'000), LimitEvent::kInactivityWarning);
  EXPECT_EQ(DueLimitEvent(timers, kStart + 590'000), LimitEvent::kInactivityEnd);

  LineTimers short_limit = StartTimers(std::nullopt, 4, kStart);
  // Half of 4 seconds is less than the usual 30, so the warning leads by 2 seconds.
  EXPECT_EQ(NextLimitDue(short_limit), kStart + 2000);

  LineTimers never = StartTimers(std::nullopt, 0, kStart);
  EXPECT_EQ(NextLimitDue(never), std::nullopt);
}

TEST(LineTimersTest, TheMinutesLeftChangeOnWholeMinutes) {
  LineTimers timers = StartTimers(125, 0, kStart);
  EXPECT_EQ(MinutesLeft(timers, kStart), 3);
  EXPECT_EQ(NextMinuteChange(timers, kStart), kStart + 5'000);
  EXPECT_EQ(MinutesLeft(timers, kStart + 5'000), 2);
  EXPECT_EQ(NextMinuteChange(timers, kStart + 5'000), kStart + 65'000);
  // With one millisecond left, the next change is the end itself, where the count goes from 1 to
  // 0.
  EXPECT_EQ(NextMinuteChange(timers, kStart + 124'999), kStart + 125'000);
  EXPECT_EQ(NextMinuteChange(timers, kStart + 125'000), std::nullopt);
}

}  // namespace
}  // namespace quill
