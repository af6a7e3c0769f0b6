// The status line on the local console's bottom row: the caller's name on the left, the program's
// name and node in the middle, the minutes left on the right. The rows above it are the scroll
// region, so the module's text scrolls there and never over it. Only the local screen shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quill {

struct StatusLineContent {
  std::string CallerName;
  std::string ProgramName;
  std::string Node;
  std::optional<int> MinutesLeft;  // no value: no time limit
};

// The row's text, exactly `columns` characters: the name, then the program name followed by
// " - Node " and the node, centred, then the time.
std::string StatusLineText(const StatusLineContent& content, int columns);

// The bytes that draw text into the bottom row of a screen of `rows` rows from `column` (from 1)
// in the PC colours, leaving the cursor and its colour as they were. `shown`: the colour the
// screen has (0-31, -1 unknown), from which the shortest change into the row's colours is made.
std::string StatusLineDraw(std::string_view text, int rows, int column, int foreground,
                           int background, int shown);
// The columns of `now` that differ from `drawn`, the row as it stands, as [first, end); all of
// `now` when the two differ in length (nothing drawn yet), an empty range when nothing changed.
std::pair<size_t, size_t> StatusLineChange(std::string_view drawn, std::string_view now);
// Keeps the bottom row out of the scrolling, cursor left where it was.
std::string StatusLineReserve(int rows);
// Blanks a row where the status line was, cursor left where it was.
std::string StatusLineErase(int row);
// Gives the row back: the whole screen scrolls again, the row is blank and the colours reset.
std::string StatusLineRelease(int rows);

}  // namespace quill
