#include "base/clock.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>

namespace quill {
namespace {

// The system clock's waits stop short of their end and sleep the rest: none may end early, of
// any length, whether the machine is idle or loaded.
TEST(SystemClockTest, AWaitNeverEndsBeforeItsTime) {
  SystemClock clock;
  for (const int64_t microseconds : {0, 1, 60, 150, 3000, 25000}) {
    for (const bool watched : {false, true}) {
      int pipe_fds[2];
      ASSERT_EQ(::pipe(pipe_fds), 0);
      const int64_t start = clock.NowUs();
      EXPECT_FALSE(clock.SleepUs(microseconds, watched ? pipe_fds[0] : -1)) << microseconds;
      EXPECT_GE(clock.NowUs() - start, microseconds)
          << microseconds << (watched ? " us, watching a descriptor" : " us");
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
    }
  }
  // The last short sleep is not stretched by the kernel's default slack of 50 us.
  EXPECT_EQ(::prctl(PR_GET_TIMERSLACK), 1);
}

TEST(SystemClockTest, AReadableDescriptorEndsTheWait) {
  SystemClock clock;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::write(pipe_fds[1], "s", 1), 1);
  const int64_t start = clock.NowUs();
  EXPECT_TRUE(clock.SleepUs(int64_t{600} * 1000000, pipe_fds[0]));
  // Ten minutes asked for: a wait that did not end on the descriptor would take them.
  EXPECT_LT(clock.NowUs() - start, int64_t{300} * 1000000);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace quill
