// The kit's one way of failing: the line cannot be opened (or its settings read).
#pragma once

#include <string_view>

namespace quill {

struct Console;

// Says why on the local console, waits 3 seconds and ends the program with exit code 0.
[[noreturn]] void KitFailToOpen(Console& console, std::string_view why);

}  // namespace quill
