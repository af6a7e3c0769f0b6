// Feeds arbitrary content to the kid-name list's reader with a generator seeded from the input
// and checks what must hold for any list: it gives a name or it is the run-time error 106 (a
// malformed count); the name is empty or one of the list's lines, cut to 255 characters, and
// never the count's own line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "base/program_end.h"
#include "hostfiles/text_lines.h"
#include "market/kid_names.h"
#include "testing/fuzz_support.h"
#include "testing/system_env.h"

namespace {

using quill::testing::Require;

// Whether name is a line of the content other than the count's (the first to hold a byte above a
// blank), cut as names are; lines end with CR LF, a lone LF or a lone CR.
bool IsNameLine(std::string_view content, std::string_view name) {
  size_t count_at = 0;
  while (count_at < content.size() && static_cast<unsigned char>(content[count_at]) <= ' ') {
    ++count_at;
  }
  for (size_t at = 0; at < content.size();) {
    const size_t end = std::min(content.find_first_of("\r\n", at), content.size());
    if ((count_at < at || count_at > end) &&
        content.substr(at, std::min(end - at, quill::kMaxTextLength)) == name) {
      return true;
    }
    at = end + (content.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 4) return 0;
  uint32_t seed;
  std::memcpy(&seed, bytes, 4);
  const std::string_view content(reinterpret_cast<const char*>(bytes + 4), size - 4);
  std::mt19937 random(seed);
  std::string name;
  quill::testing::SystemEnv system;
  try {
    name = quill::KidNameFromList(system.RunEnv, content, random);
  } catch (const quill::ProgramEnd& end) {
    Require(end.ExitCode == 106 && end.Fault.has_value());
    return 0;
  }
  Require(name.empty() || IsNameLine(content, name));
  return 0;
}
