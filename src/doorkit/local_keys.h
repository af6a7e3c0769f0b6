// A terminal's bytes read as keys, the local keyboard's and the caller's. A terminal sends its
// function and cursor keys as escape sequences (CSI, ESC [ ... final, and SS3, ESC O x); four
// function keys of the local keyboard are the sysop's, the others are extended keys that the
// module never sees (a PC keyboard gave them no character either).
//
//   F7   ESC [ 1 8 ~   five more minutes for the caller
//   F8   ESC [ 1 9 ~   five minutes less
//   F9   ESC [ 2 0 ~   eject the caller with a word
//   F10  ESC [ 2 1 ~   hang up without a word
//
// These are the same on xterm and its kin, the Linux console, rxvt, screen and tmux, and a caller
// in LOCAL mode types none of them by accident.
#pragma once

#include <cstddef>
#include <string_view>

namespace quill {

enum class SysopKey { kAddTime, kTakeTime, kEject, kHangUp };

struct LocalKey {
  enum Kind {
    kByte,        // an ordinary key: `Byte`
    kSysop,       // one of the sysop's keys: `Sysop`
    kExtended,    // a function or cursor key that means nothing here
    kIncomplete,  // the start of a sequence whose rest has not come yet
  };
  Kind KeyKind;
  char Byte = 0;
  SysopKey Sysop = SysopKey::kEject;
  size_t Length = 0;  // bytes taken from the front of the input
};

// The first key in `bytes` (not empty). With `more_may_come` false, an escape that no complete
// sequence follows is the Escape key itself.
LocalKey FirstLocalKey(std::string_view bytes, bool more_may_come);

}  // namespace quill
