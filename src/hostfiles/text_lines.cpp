#include "hostfiles/text_lines.h"

#include "doorkit/sysop_note.h"
#include "errorlog/dos_error.h"
#include "startup/program_end.h"

namespace quill {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool EndsRun(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }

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
  const int64_t limit = hex ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
  int64_t value = 0;
  for (char c : run) {
    const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + digit;
    if (value > limit) return std::nullopt;
  }
  if (hex) value = static_cast<int32_t>(static_cast<uint32_t>(value));  // $FFFFFFFF is -1
  return static_cast<int32_t>(negative ? -value : value);
}

void TextLines::SkipLineEnd() {
  while (!rest_.empty() && !IsLineEnd(rest_.front())) rest_.remove_prefix(1);
  if (rest_.empty()) return;
  const bool cr = rest_.front() == '\r';
  rest_.remove_prefix(1);
  if (cr && !rest_.empty() && rest_.front() == '\n') rest_.remove_prefix(1);
}

[[gnu::noinline]] int32_t TextLines::ReadNumberLine() {
  while (!rest_.empty() && static_cast<unsigned char>(rest_.front()) <= ' ') rest_.remove_prefix(1);
  size_t length = 0;
  while (length < rest_.size() && !EndsRun(rest_[length])) ++length;
  if (length == 0) return 0;
  const std::optional<int32_t> number = ParseNumberRun(rest_.substr(0, length));
  if (!number) {
    RaiseRunTimeError(
        kBadNumericFormat, __builtin_return_address(0),
        std::string(name_) + ": a number line holds " + QuotedLine(rest_.substr(0, length)));
  }
  rest_.remove_prefix(length);
  SkipLineEnd();
  return *number;
}

std::string TextLines::ReadTextLine() {
  size_t length = 0;
  while (length < rest_.size() && !IsLineEnd(rest_[length])) ++length;
  std::string line(rest_.substr(0, std::min(length, kMaxTextLength)));
  rest_.remove_prefix(length);
  SkipLineEnd();
  return line;
}

}  // namespace quill
