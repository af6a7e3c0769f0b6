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
  if (seconds_left) timers.time_ends_ms = now_ms + std::max<int64_t>(0, *seconds_left) * 1000;
  timers.inactivity_ms = int64_t{std::max(0, inactivity_seconds)} * 1000;
  timers.last_key_ms = now_ms;
  return timers;
}

void NoteKey(LineTimers& timers, int64_t now_ms) {
  timers.last_key_ms = now_ms;
  timers.inactivity_warned = false;
}

void AddMinutes(LineTimers& timers, int minutes, int64_t now_ms) {
  if (!timers.time_ends_ms) return;
  *timers.time_ends_ms += int64_t{minutes} * kMinuteMs;
  if (*timers.time_ends_ms - now_ms > kTimeWarningMs) timers.time_warned = false;
}

int64_t InactivityWarningLeadMs(const LineTimers& timers) {
  return std::min(kInactivityWarningMs, timers.inactivity_ms / 2);
}

LimitEvent DueLimitEvent(LineTimers& timers, int64_t now_ms) {
  const bool inactive = timers.inactivity_ms > 0;
  const int64_t inactivity_ends = timers.last_key_ms + timers.inactivity_ms;
  if (timers.time_ends_ms && now_ms >= *timers.time_ends_ms) return LimitEvent::kTimeUp;
  if (inactive && now_ms >= inactivity_ends) return LimitEvent::kInactivityEnd;
  if (timers.time_ends_ms && !timers.time_warned &&
      now_ms >= *timers.time_ends_ms - kTimeWarningMs) {
    timers.time_warned = true;
    return LimitEvent::kTimeWarning;
  }
  if (inactive && !timers.inactivity_warned &&
      now_ms >= inactivity_ends - InactivityWarningLeadMs(timers)) {
    timers.inactivity_warned = true;
    return LimitEvent::kInactivityWarning;
  }
  return LimitEvent::kNone;
}

std::optional<int64_t> NextLimitDue(const LineTimers& timers) {
  std::optional<int64_t> due;
  if (timers.time_ends_ms) {
    Earliest(due, *timers.time_ends_ms);
    if (!timers.time_warned) Earliest(due, *timers.time_ends_ms - kTimeWarningMs);
  }
  if (timers.inactivity_ms > 0) {
    const int64_t ends = timers.last_key_ms + timers.inactivity_ms;
    Earliest(due, ends);
    if (!timers.inactivity_warned) Earliest(due, ends - InactivityWarningLeadMs(timers));
  }
  return due;
}

std::optional<int> MinutesLeft(const LineTimers& timers, int64_t now_ms) {
  if (!timers.time_ends_ms) return std::nullopt;
  const int64_t left = std::max<int64_t>(0, *timers.time_ends_ms - now_ms);
  return static_cast<int>((left + kMinuteMs - 1) / kMinuteMs);
}

std::optional<int64_t> NextMinuteChange(const LineTimers& timers, int64_t now_ms) {
  if (!timers.time_ends_ms || now_ms >= *timers.time_ends_ms) return std::nullopt;
  // Rounded up, the count drops when what is left reaches the next lower whole minute.
  const int64_t left = *timers.time_ends_ms - now_ms;
  return *timers.time_ends_ms - (left - 1) / kMinuteMs * kMinuteMs;
}

}  // namespace quill
