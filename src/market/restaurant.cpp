// Placeholder until the shop lands: returns to the square at once.
#include "market/shops.h"

namespace quill {

void Restaurant() {}

}  // namespace quill
