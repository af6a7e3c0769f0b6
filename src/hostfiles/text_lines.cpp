/*
 * Takes lines off the front of a text in memory: each read shortens the one view rest_, so calls
 * must follow the order of the file's lines.
 */
#include "hostfiles/text_lines.h"

#include "base/dos_error.h"
#include "base/plain_text.h"
#include "base/program_end.h"

namespace quill {
namespace {

// How much of a malformed number a run-time error's cause quotes.
constexpr size_t kQuotedRun = 40;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool EndsRun(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }

}  // namespace

void TextLines::SkipLineEnd() {
  while (!rest_.empty() && !IsLineEnd(rest_.front())) rest_.remove_prefix(1);
  if (rest_.empty()) return;
  const bool cr = rest_.front() == '\r';
  rest_.remove_prefix(1);
  // CR LF is one line end: left in place, the LF would read as an extra empty text line.
  if (cr && !rest_.empty() && rest_.front() == '\n') rest_.remove_prefix(1);
}

// Kept out of line so that __builtin_return_address(0) gives an address in the caller that asked
// for the number.
[[gnu::noinline]] int32_t TextLines::ReadNumberLine() {
  while (!rest_.empty() && static_cast<unsigned char>(rest_.front()) <= ' ') rest_.remove_prefix(1);
  size_t length = 0;
  while (length < rest_.size() && !EndsRun(rest_[length])) ++length;
  // Only an empty rest_ gets here: the skip above stops at a character that ends no run.
  if (length == 0) return 0;
  const std::optional<int32_t> number = ParseNumberRun(rest_.substr(0, length));
  if (!number) {
    RaiseRunTimeError(env_, kBadNumericFormat, __builtin_return_address(0),
                      std::string(name_) + ": a number line holds \"" +
                          MarkNuls(rest_.substr(0, std::min(length, kQuotedRun))) +
                          (length > kQuotedRun ? "...\"" : "\""));
  }
  rest_.remove_prefix(length);
  SkipLineEnd();
  return *number;
}

std::string TextLines::ReadTextLine() {
  size_t length = 0;
  while (length < rest_.size() && !IsLineEnd(rest_[length])) ++length;
  std::string line(rest_.substr(0, std::min(length, kMaxTextLength)));
  // A line of 300 characters returns 255, but all 300 leave rest_.
  rest_.remove_prefix(length);
  SkipLineEnd();
  return line;
}

}  // namespace quill
