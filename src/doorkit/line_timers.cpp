/*
 * Works out when a door's time limit and inactivity limit warn and end, from clock readings that
 * are passed in. StartTimers turns both limits into milliseconds, and NoteKey and AddMinutes then
 * move them. DueLimitEvent returns one event per call and marks a warning as given, so it is
 * called until it returns kNone. NextLimitDue reads the same marks without changing them, which
 * gives a wait its wake-up time.
 */
#include "doorkit/line_timers.h"

#include <algorithm>

namespace quill {
namespace {

constexpr int64_t kMinuteMs = 60 * 1000;

void Earliest(std::optional<int64_t>& due, int64_t at) { due = due ? std::min(*due, at) : at; }

}  // namespace

LineTimers StartTimers(std::optional<int64_t> seconds_left, int inactivity_seconds,
                       int64_t now_ms) {
  LineTimers timers;
  // A negative time left counts as zero, so the first check reports kTimeUp.
  if (seconds_left) timers.TimeEndsMs = now_ms + std::max<int64_t>(0, *seconds_left) * 1000;
  timers.InactivityMs = int64_t{std::max(0, inactivity_seconds)} * 1000;
  timers.LastKeyMs = now_ms;
  return timers;
}

void NoteKey(LineTimers& timers, int64_t now_ms) {
  timers.LastKeyMs = now_ms;
  timers.InactivityWarned = false;
}

void AddMinutes(LineTimers& timers, int minutes, int64_t now_ms) {
  if (!timers.TimeEndsMs) return;
  *timers.TimeEndsMs += int64_t{minutes} * kMinuteMs;
  // Strictly more, because at exactly three minutes left the warning is already due.
  if (*timers.TimeEndsMs - now_ms > kTimeWarningMs) timers.TimeWarned = false;
}

int64_t InactivityWarningLeadMs(const LineTimers& timers) {
  return std::min(kInactivityWarningMs, timers.InactivityMs / 2);
}

LimitEvent DueLimitEvent(LineTimers& timers, int64_t now_ms) {
  const bool inactive = timers.InactivityMs > 0;
  const int64_t inactivity_ends = timers.LastKeyMs + timers.InactivityMs;
  // Ends come first, so a late call skips an overdue warning; they set no flag and are returned
  // again on each call.
  if (timers.TimeEndsMs && now_ms >= *timers.TimeEndsMs) return LimitEvent::kTimeUp;
  if (inactive && now_ms >= inactivity_ends) return LimitEvent::kInactivityEnd;
  if (timers.TimeEndsMs && !timers.TimeWarned && now_ms >= *timers.TimeEndsMs - kTimeWarningMs) {
    timers.TimeWarned = true;
    return LimitEvent::kTimeWarning;
  }
  if (inactive && !timers.InactivityWarned &&
      now_ms >= inactivity_ends - InactivityWarningLeadMs(timers)) {
    timers.InactivityWarned = true;
    return LimitEvent::kInactivityWarning;
  }
  return LimitEvent::kNone;
}

std::optional<int64_t> NextLimitDue(const LineTimers& timers) {
  std::optional<int64_t> due;
  if (timers.TimeEndsMs) {
    Earliest(due, *timers.TimeEndsMs);
    // A warning already given is left out; its past time would keep a wait from sleeping.
    if (!timers.TimeWarned) Earliest(due, *timers.TimeEndsMs - kTimeWarningMs);
  }
  if (timers.InactivityMs > 0) {
    const int64_t ends = timers.LastKeyMs + timers.InactivityMs;
    Earliest(due, ends);
    if (!timers.InactivityWarned) Earliest(due, ends - InactivityWarningLeadMs(timers));
  }
  return due;
}

std::optional<int> MinutesLeft(const LineTimers& timers, int64_t now_ms) {
  if (!timers.TimeEndsMs) return std::nullopt;
  const int64_t left = std::max<int64_t>(0, *timers.TimeEndsMs - now_ms);
  return static_cast<int>((left + kMinuteMs - 1) / kMinuteMs);
}

std::optional<int64_t> NextMinuteChange(const LineTimers& timers, int64_t now_ms) {
  if (!timers.TimeEndsMs || now_ms >= *timers.TimeEndsMs) return std::nullopt;
  // Rounded up, the count drops when what is left reaches the next lower whole minute.
  const int64_t left = *timers.TimeEndsMs - now_ms;
  // With 125 s left this gives 120 s before the end; at exactly 120 s, the minus one moves on to
  // 60 s, so the result is later than now_ms.
  return *timers.TimeEndsMs - (left - 1) / kMinuteMs * kMinuteMs;
}

}  // namespace quill
