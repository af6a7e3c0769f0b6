// Feeds arbitrary keyboard bytes to the local key reader, in reads cut as the input says, and
// checks what must hold for any input: each key takes bytes from the front and only an
// incomplete sequence takes none; an ordinary key is the byte itself; a sysop's key is exactly
// one of its four sequences; and how the bytes were cut into reads changes no key.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "doorkit/local_keys.h"
#include "testing/fuzz_support.h"

namespace {

using quill::LocalKey;
using quill::testing::Require;

constexpr std::string_view kSysopSequences[] = {"\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};

// The keys of the bytes as one text: each key's kind, then its byte or sysop key.
std::string Keys(std::string_view bytes, unsigned seed) {
  std::minstd_rand cuts(seed);
  std::string pending, keys;
  while (!bytes.empty() || !pending.empty()) {
    const size_t piece = seed == 0 ? bytes.size() : cuts() % 8;
    pending.append(bytes.substr(0, piece));
    bytes.remove_prefix(std::min(piece, bytes.size()));
    const bool more_may_come = !bytes.empty();
    while (!pending.empty()) {
      const LocalKey key = quill::FirstLocalKey(pending, more_may_come);
      if (key.KeyKind == LocalKey::kIncomplete) {
        Require(more_may_come && key.Length == 0);
        break;
      }
      Require(key.Length >= 1 && key.Length <= pending.size());
      const std::string_view taken = std::string_view(pending).substr(0, key.Length);
      if (key.KeyKind == LocalKey::kByte) Require(key.Length == 1 && key.Byte == pending[0]);
      if (key.KeyKind == LocalKey::kSysop) {
        Require(taken == kSysopSequences[static_cast<size_t>(key.Sysop)]);
      }
      if (key.KeyKind == LocalKey::kExtended) Require(taken.size() >= 2 && taken[0] == '\x1b');
      keys += static_cast<char>('0' + key.KeyKind);
      keys += key.KeyKind == LocalKey::kByte ? key.Byte : static_cast<char>(key.Sysop);
      pending.erase(0, key.Length);
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const unsigned seed = bytes[0] | 1;
  const std::string_view input(reinterpret_cast<const char*>(bytes + 1), size - 1);
  Require(Keys(input, seed) == Keys(input, 0));
  return 0;
}
