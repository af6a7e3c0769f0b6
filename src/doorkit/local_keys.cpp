#include "doorkit/local_keys.h"

namespace quill {
namespace {

constexpr char kEscape = '\x1b';
// Longer than any key's sequence: what has no final byte by then is no key.
constexpr size_t kLongestSequence = 16;

struct SysopSequence {
  std::string_view Bytes;
  SysopKey Key;
};
constexpr SysopSequence kSysopSequences[] = {
    {"\x1b[18~", SysopKey::kAddTime},
    {"\x1b[19~", SysopKey::kTakeTime},
    {"\x1b[20~", SysopKey::kEject},
    {"\x1b[21~", SysopKey::kHangUp},
};

LocalKey Byte(char byte) { return {.KeyKind = LocalKey::kByte, .Byte = byte, .Length = 1}; }

// The length of the control sequence at the front (ESC [ ... final, or ESC O x), 0 while it is
// incomplete, npos when the bytes are no sequence.
size_t SequenceLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == 'O') return bytes.size() < 3 ? 0 : 3;
  if (bytes[1] != '[') return std::string_view::npos;
  // The Linux console's F1 to F5 are ESC [ [ A to ESC [ [ E.
  size_t i = bytes.size() > 2 && bytes[2] == '[' ? 3 : 2;
  for (; i < bytes.size() && i < kLongestSequence; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    if (c < 0x20 || c > 0x3F) return std::string_view::npos;  // no parameter or final byte
  }
  return i >= kLongestSequence ? std::string_view::npos : 0;
}

}  // namespace

LocalKey FirstLocalKey(std::string_view bytes, bool more_may_come) {
  if (bytes.front() != kEscape) return Byte(bytes.front());
  const size_t length = SequenceLength(bytes);
  if (length == 0) {
    return more_may_come ? LocalKey{.KeyKind = LocalKey::kIncomplete} : Byte(kEscape);
  }
  if (length == std::string_view::npos) return Byte(kEscape);
  const std::string_view sequence = bytes.substr(0, length);
  for (const SysopSequence& s : kSysopSequences) {
    if (sequence == s.Bytes) return {.KeyKind = LocalKey::kSysop, .Sysop = s.Key, .Length = length};
  }
  return {.KeyKind = LocalKey::kExtended, .Length = length};
}

}  // namespace quill
