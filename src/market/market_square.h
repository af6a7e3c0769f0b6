// The entrance and the market square, the hub of the module.
#pragma once

#include "hostfiles/run.h"
#include "market/market_visit.h"

namespace quill {

// The run's Salutation from the caller's Sex: "madam" for a female character, "sir" for every
// other.
void SetSalutationFromSex(Run& run);

// The first screen: the building and the question whether to go in. Never returns.
[[noreturn]] void Entrance(MarketVisit& visit);
// The square: opens a shop per key and is drawn again when the shop is left; any other key ends
// the program. Never returns.
[[noreturn]] void MarketSquare(MarketVisit& visit);

}  // namespace quill
