#include "doorkit/status_line.h"

#include <algorithm>

#include "doorkit/terminal_stream.h"

namespace quill {
namespace {

// Saves and restores cursor position and colour (DECSC, DECRC).
constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";
constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";

std::string MoveTo(int row) { return "\x1b[" + std::to_string(row) + "H"; }

void Place(std::string& row, size_t at, std::string_view text) {
  if (at >= row.size()) return;
  text = text.substr(0, row.size() - at);
  row.replace(at, text.size(), text);
}

}  // namespace

std::string StatusLineText(const StatusLineContent& content, int columns) {
  const size_t width = static_cast<size_t>(std::max(columns, 0));
  std::string row(width, ' ');
  const std::string middle = content.ProgramName + " - Node " + content.Node;
  const std::string time = content.MinutesLeft ? std::to_string(*content.MinutesLeft) + " min left"
                                               : std::string("no time limit");
  // The middle stays whole as long as it fits; the sides keep a blank away from it.
  const size_t middle_at = middle.size() < width ? (width - middle.size()) / 2 : 0;
  const size_t middle_end = middle_at + middle.size();
  Place(row, middle_at, middle);
  if (middle_at >= 3) Place(row, 1, std::string_view(content.CallerName).substr(0, middle_at - 2));
  if (middle_end + time.size() + 2 <= width) Place(row, width - time.size() - 1, time);
  return row;
}

std::string StatusLineDraw(std::string_view text, int rows, int column, int foreground,
                           int background, int shown) {
  std::string out(kSaveCursor);
  out += "\x1b[";
  out += std::to_string(rows);
  if (column > 1) out += ';' + std::to_string(column);
  out += 'H';
  // The screen's own colours have the terminal's background; only a reset turns brightness or
  // blinking off.
  const bool bright = foreground & 8, blink = foreground & 16;
  const bool reset = shown < 0 || ((shown & 8) && !bright) || ((shown & 16) && !blink);
  out += "\x1b[";
  if (reset) out += "0;";
  if (bright && (reset || !(shown & 8))) out += "1;";
  if (blink && (reset || !(shown & 16))) out += "5;";
  if (reset || (shown & 7) != (foreground & 7)) {
    out += {'3', kAnsiColorDigit[foreground & 7], ';'};
  }
  out += background & 8 ? "10" : "4";
  out += {kAnsiColorDigit[background & 7], 'm'};
  out += text;
  out += kRestoreCursor;
  return out;
}

std::pair<size_t, size_t> StatusLineChange(std::string_view drawn, std::string_view now) {
  if (drawn.size() != now.size()) return {0, now.size()};
  size_t first = 0, end = now.size();
  while (first < end && drawn[first] == now[first]) ++first;
  while (end > first && drawn[end - 1] == now[end - 1]) --end;
  return {first, end};
}

std::string StatusLineReserve(int rows) {
  // Setting the scroll region homes the cursor; the saved position puts it back.
  return std::string(kSaveCursor) + "\x1b[1;" + std::to_string(std::max(rows - 1, 1)) + "r" +
         std::string(kRestoreCursor);
}

std::string StatusLineErase(int row) {
  return std::string(kSaveCursor) + MoveTo(row) + "\x1b[0m\x1b[2K" + std::string(kRestoreCursor);
}

std::string StatusLineRelease(int rows) {
  // The region's reset homes the cursor: the saved position puts it back.
  return std::string(kSaveCursor) + "\x1b[r" + MoveTo(rows) + "\x1b[0m\x1b[2K" +
         std::string(kRestoreCursor) + "\x1b[0m";
}

}  // namespace quill
