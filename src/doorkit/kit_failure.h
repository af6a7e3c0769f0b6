// The kit's one way of failing: the line cannot be opened (or its settings read).
#pragma once

#include <string_view>

namespace quill {

struct Env;

// Says why on the local console, waits 3 seconds and ends the program with exit code 0.
[[noreturn]] void KitFailToOpen(Env& env, std::string_view why);

}  // namespace quill
