/*
 * Works on single bytes with ASCII rules alone, so no result depends on the locale. Trim and
 * SplitLines return views into the caller's text, which must outlive them; the operations that
 * change text build new strings.
 */
#include "base/plain_text.h"

namespace quill {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseNumberRun(std::string_view run) {
  bool negative = false;
  if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
    negative = run[0] == '-';
    run.remove_prefix(1);
  }
  const bool hex = !run.empty() && run[0] == '$';
  if (hex) run.remove_prefix(1);
  if (run.empty()) return std::nullopt;
  // The bound is on the digits alone, before the sign: a negative decimal run may reach one more
  // than a positive one.
  const int64_t limit = hex ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
  int64_t value = 0;
  for (char c : run) {
    const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + digit;
    // Checked after each digit, so 64 bits cannot overflow however long the run is.
    if (value > limit) return std::nullopt;
  }
  if (hex) value = static_cast<int32_t>(static_cast<uint32_t>(value));  // $FFFFFFFF is -1
  // The sign comes after the wrap to 32 bits: "-$FFFFFFFF" is first -1, then 1.
  return static_cast<int32_t>(negative ? -value : value);
}

std::string NumberToText(int32_t number) { return std::to_string(number); }

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const size_t end = content.find('\n');
    lines.push_back(content.substr(0, end));
    // Without a LF the rest goes whole, which ends the loop; npos + 1 would wrap to 0 and remove
    // nothing.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
  }
  return lines;
}

std::string MarkNuls(std::string_view text) {
  std::string marked;
  marked.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      marked += "^@";
    } else {
      marked += c;
    }
  }
  return marked;
}

}  // namespace quill
