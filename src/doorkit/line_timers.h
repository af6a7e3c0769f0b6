// The caller's two limits, read against the one clock: the time left in the door (from the drop
// file or TIMELIMIT, changed by the sysop's keys) and the time without a key (INACTIVITY). Each
// warns the caller once before it ends the run.
#pragma once

#include <cstdint>
#include <optional>

namespace quill {

// The time-limit warning comes when this much is left.
constexpr int64_t kTimeWarningMs = 3 * 60 * 1000;
// The inactivity warning comes this long before the end (half the limit for a short one).
constexpr int64_t kInactivityWarningMs = 30 * 1000;

struct LineTimers {
  std::optional<int64_t> TimeEndsMs;  // on the clock; no value: no time limit
  bool TimeWarned = false;
  int64_t InactivityMs = 0;  // 0: never
  int64_t LastKeyMs = 0;
  bool InactivityWarned = false;
};

enum class LimitEvent { kNone, kTimeWarning, kTimeUp, kInactivityWarning, kInactivityEnd };

LineTimers StartTimers(std::optional<int64_t> seconds_left, int inactivity_seconds, int64_t now_ms);
// A key came: the inactivity count starts again and may warn again.
void NoteKey(LineTimers& timers, int64_t now_ms);
// The sysop gives or takes minutes; nothing changes without a time limit. Time given above the
// warning's mark lets the warning come again.
void AddMinutes(LineTimers& timers, int minutes, int64_t now_ms);

// The event due at now_ms, an end before a warning; a warning counts as given once returned.
LimitEvent DueLimitEvent(LineTimers& timers, int64_t now_ms);
// When the next event falls due; nothing when none can.
std::optional<int64_t> NextLimitDue(const LineTimers& timers);

// Whole minutes left, rounded up; nothing without a time limit.
std::optional<int> MinutesLeft(const LineTimers& timers, int64_t now_ms);
// When MinutesLeft next changes; nothing without a time limit or once the time is up.
std::optional<int64_t> NextMinuteChange(const LineTimers& timers, int64_t now_ms);
// The inactivity warning's lead for this limit.
int64_t InactivityWarningLeadMs(const LineTimers& timers);

}  // namespace quill
