#include "doorkit/shown_text.h"

#include <cstdint>
#include <optional>

#include "base/plain_text.h"

namespace quill {
namespace {

constexpr std::string_view kCut = "...";

// The code point of one UTF-8 sequence at the start of text and its length; nothing for a
// malformed or incomplete one (its first byte is then skipped alone).
std::optional<std::pair<char32_t, size_t>> DecodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length;
  char32_t point;
  if (lead < 0x80) return std::make_pair(char32_t{lead}, size_t{1});
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = point << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no characters.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
    return std::nullopt;
  }
  return std::make_pair(point, length);
}

char32_t CodePointOfUtf8(std::string_view utf8) { return DecodeUtf8(utf8)->first; }

// The code page 437 byte that shows a character; '?' where the code page has none.
char Cp437Of(char32_t point) {
  if (point < 0x80) return static_cast<char>(point);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (CodePointOfUtf8(Cp437ToUtf8(static_cast<unsigned char>(byte))) == point) {
      return static_cast<char>(byte);
    }
  }
  return '?';
}

bool IsControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

}  // namespace

std::string ShownText(std::string_view text, Charset charset, size_t max_chars) {
  std::string shown;
  bool cut = false;
  while (!text.empty()) {
    char c;
    if (charset == Charset::kCp437) {
      c = text[0];
      text.remove_prefix(1);
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) continue;
    } else {
      const auto decoded = DecodeUtf8(text);
      text.remove_prefix(decoded ? decoded->second : 1);
      if (!decoded || IsControl(decoded->first)) continue;
      c = Cp437Of(decoded->first);
    }
    if (shown.size() == max_chars) {
      cut = true;
      break;
    }
    shown += c;
  }
  if (cut && max_chars >= kCut.size()) shown.replace(max_chars - kCut.size(), kCut.size(), kCut);
  return shown;
}

std::string ShownName(std::string_view text, size_t max_chars) {
  const std::string shown = ShownText(text, Charset::kCp437, max_chars);
  return std::string(Trim(shown));
}

}  // namespace quill
