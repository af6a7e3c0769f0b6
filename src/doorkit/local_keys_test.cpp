/*
 * Runs a table of byte strings through FirstLocalKey, one call a row, and compares the kind and
 * length of the first key. Bytes behind that key, as the x after F7, must not count in its length.
 * Rows with equal bytes but another MoreMayCome show the flag alone deciding between waiting and
 * the Escape key.
 */
#include "doorkit/local_keys.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(LocalKeysTest, FirstKeyOfTheKeyboardsBytes) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool MoreMayCome;
    LocalKey::Kind Kind;
    // Bytes taken from the front: 3 for ESC [ A with a B behind it, 0 while incomplete, 1 where a
    // broken sequence gives up its Escape alone.
    size_t Length;
    char Byte = 0;
    SysopKey Sysop = SysopKey::kEject;
  } cases[] = {
      {"a letter", "ab", true, LocalKey::kByte, 1, 'a'},
      {"Ctrl-C is a byte", "\x03", true, LocalKey::kByte, 1, '\x03'},
      {"F7 gives time", "\x1b[18~x", true, LocalKey::kSysop, 5, 0, SysopKey::kAddTime},
      {"F8 takes time", "\x1b[19~", true, LocalKey::kSysop, 5, 0, SysopKey::kTakeTime},
      {"F9 ejects", "\x1b[20~", true, LocalKey::kSysop, 5, 0, SysopKey::kEject},
      {"F10 hangs up", "\x1b[21~", true, LocalKey::kSysop, 5, 0, SysopKey::kHangUp},
      {"shifted F9 is no sysop key", "\x1b[20;2~", true, LocalKey::kExtended, 7},
      {"cursor up", "\x1b[AB", true, LocalKey::kExtended, 3},
      {"application cursor keys", "\x1bOA", true, LocalKey::kExtended, 3},
      {"Linux console F1", "\x1b[[A", true, LocalKey::kExtended, 4},
      {"the rest may still come", "\x1b[2", true, LocalKey::kIncomplete, 0},
      {"a lone escape while more may come", "\x1b", true, LocalKey::kIncomplete, 0},
      {"a lone escape is the Escape key", "\x1b", false, LocalKey::kByte, 1, '\x1b'},
      {"an unfinished sequence is Escape", "\x1b[2", false, LocalKey::kByte, 1, '\x1b'},
      {"Escape then a letter", "\x1bx", true, LocalKey::kByte, 1, '\x1b'},
      {"a control byte breaks a sequence", "\x1b[1\r", true, LocalKey::kByte, 1, '\x1b'},
      {"an endless sequence is none", "\x1b[" + std::string(20, '1'), true, LocalKey::kByte, 1,
       '\x1b'},
  };
  for (const Case& c : cases) {
    const LocalKey key = FirstLocalKey(c.Bytes, c.MoreMayCome);
    EXPECT_EQ(key.KeyKind, c.Kind) << c.Name;
    EXPECT_EQ(key.Length, c.Length) << c.Name;
    if (c.Kind == LocalKey::kByte) {
      EXPECT_EQ(key.Byte, c.Byte) << c.Name;
    }
    // Both structs default to kEject, so the value means something only once the kind is kSysop.
    if (c.Kind == LocalKey::kSysop) {
      EXPECT_EQ(key.Sysop, c.Sysop) << c.Name;
    }
  }
}

}  // namespace
}  // namespace quill
