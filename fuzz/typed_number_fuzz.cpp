// Feeds arbitrary typed lines to the number reads' conversion and checks it against a reference
// built on the standard library's own conversion: blanks and tabs around the number, an optional
// sign, decimal digits within 32 bits, or "$" and hexadecimal digits within 32 bits taken as
// their bit pattern; anything else is 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/door_kit.h"
#include "testing/fuzz_support.h"

namespace {

int32_t Reference(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  return quill::testing::ReferenceNumber(line).value_or(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(bytes), size);
  quill::testing::Require(quill::TypedNumber(line) == Reference(line));
  return 0;
}
