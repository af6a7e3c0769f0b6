// What a fuzzer checks beyond "no crash": a broken invariant aborts, so that libFuzzer keeps the
// input that broke it.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace quill::testing {

inline void Require(bool holds) {
  if (!holds) std::abort();
}

// The same text with every LF that no CR comes before made a CR LF: line for line the same file
// as the BBS or the host game would write it on DOS.
inline std::string WithCrLf(std::string_view text) {
  std::string crlf;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return crlf;
}

}  // namespace quill::testing
