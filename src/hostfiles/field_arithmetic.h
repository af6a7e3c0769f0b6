// Arithmetic on record fields: a result beyond the field's range stays at its end, never wraps.
#pragma once

#include <cstdint>
#include <limits>

namespace quill {

// field + amount, held within the field's range.
template <typename Field>
constexpr Field SaturatedSum(Field field, int64_t amount) {
  const int64_t sum = int64_t{field} + amount;
  if (sum > int64_t{std::numeric_limits<Field>::max()}) return std::numeric_limits<Field>::max();
  if (sum < int64_t{std::numeric_limits<Field>::min()}) return std::numeric_limits<Field>::min();
  return static_cast<Field>(sum);
}

template <typename Field>
constexpr void AddToField(Field& field, int64_t amount) {
  field = SaturatedSum(field, amount);
}

// How much of amount (>= 0) the field can take before it reaches its largest value.
template <typename Field>
constexpr int64_t RoomIn(Field field) {
  return int64_t{std::numeric_limits<Field>::max()} - int64_t{field};
}

}  // namespace quill
