// The small text operations that every floor uses: numbers as the host game writes them, line
// splitting, blanks trimmed, letters upper-cased.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The blanks that Trim takes off by default: space, tab and the line-end and page controls.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// A number run as number lines and typed numbers hold it: optional sign, then decimal digits or
// "$" and hexadecimal digits, within 32 bits. Nothing else belongs to the run.
std::optional<int32_t> ParseNumberRun(std::string_view run);

// Decimal, no leading zeros, no separators, a minus sign for a negative number.
std::string NumberToText(int32_t number);
// a to z become A to Z; everything else stays.
std::string UpperText(std::string_view text);
// The text without the blanks at either end.
std::string_view Trim(std::string_view text, std::string_view blanks = kWhiteSpace);
// The lines of a content, each without its LF; a last line without a LF is a line, and a LF at
// the very end starts none. An empty content has no lines. A CR stays with its line.
std::vector<std::string_view> SplitLines(std::string_view content);
// The text with each NUL byte shown as "^@", for quoting a line in a message: a NUL that the
// quote dropped or a terminal hid would make "0\0" read as "0".
std::string MarkNuls(std::string_view text);

}  // namespace quill
