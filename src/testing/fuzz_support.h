// What the fuzzers share: the check of an invariant, and references to hold the module's
// conversions against.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace quill::testing {

// A broken invariant aborts, so that libFuzzer keeps the input that broke it.
inline void Require(bool holds) {
  if (!holds) std::abort();
}

// A number run as the host game and the caller write one, by the standard library's conversion:
// an optional sign, then decimal digits within 32 bits, or "$" and hexadecimal digits within 32
// bits taken as their bit pattern; nothing else.
inline std::optional<int32_t> ReferenceNumber(std::string_view run) {
  const bool negative = run.starts_with('-');
  if (negative || run.starts_with('+')) run.remove_prefix(1);
  const bool hex = run.starts_with('$');
  if (hex) run.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value, hex ? 16 : 10);
  if (run.empty() || ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
  if (value > (hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
  const uint32_t bits = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

// The same text with every LF that no CR comes before made a CR LF: line for line the same file
// as the BBS or the host game would write it on DOS.
inline std::string WithCrLf(std::string_view text) {
  std::string crlf;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return crlf;
}

}  // namespace quill::testing
