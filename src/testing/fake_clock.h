// A clock for tests whose waits take no time: each wait moves it on by the time waited and is
// counted, and a hook may act at each wait (a lock's holder letting go after a while).
#pragma once

#include <cstdint>
#include <functional>

#include "base/clock.h"

namespace quill::testing {

class FakeClock final : public Clock {
 public:
  int64_t NowUs() override { return now_us_; }
  // A hook may have made a signal come: the waits look.
  bool SleepUs(int64_t microseconds, int) override {
    now_us_ += microseconds;
    ++sleeps_;
    if (on_sleep_) on_sleep_(now_us_ / 1000);
    return true;
  }

  int Sleeps() const { return sleeps_; }
  // Runs after every wait with the time then, in milliseconds.
  void OnSleep(std::function<void(int64_t now)> hook) { on_sleep_ = std::move(hook); }

 private:
  int64_t now_us_ = 0;
  int sleeps_ = 0;
  std::function<void(int64_t)> on_sleep_;
};

}  // namespace quill::testing
