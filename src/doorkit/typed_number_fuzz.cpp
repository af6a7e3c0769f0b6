// Feeds arbitrary typed lines to the number reads' conversion and checks it against a reference
// built on the standard library's own conversion: blanks and tabs around the number, an optional
// sign, decimal digits within 32 bits, or "$" and hexadecimal digits within 32 bits taken as
// their bit pattern; anything else is 0.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/door_kit.h"
#include "testing/fuzz_require.h"

namespace {

int32_t Reference(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  const bool negative = line.front() == '-';
  if (line.front() == '-' || line.front() == '+') line.remove_prefix(1);
  const bool hex = line.starts_with('$');
  if (hex) line.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, ec] =
      std::from_chars(line.data(), line.data() + line.size(), value, hex ? 16 : 10);
  if (line.empty() || ec != std::errc() || end != line.data() + line.size()) return 0;
  if (value > (hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu)) return 0;
  const uint32_t bits = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(bytes), size);
  quill::testing::Require(quill::TypedNumber(line) == Reference(line));
  return 0;
}
