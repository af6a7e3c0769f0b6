// The entrance and the market square, the hub of the module.
#pragma once

#include "base/program_end.h"
#include "hostfiles/run.h"
#include "market/market_visit.h"

namespace quill {

// The run's Salutation from the caller's Sex: "madam" for a female character, "sir" for every
// other.
void SetSalutationFromSex(Run& run);

// The first screen: the building and the question whether to go in, then the square. Returns
// the way the caller left, after the closing lines, as the planned end of the run (exit code 0);
// every other end is thrown (program_end.h).
[[nodiscard]] EndCause Entrance(MarketVisit& visit);
// The square: opens a shop per key and is drawn again when the shop is left; any other key
// shows the closing lines and returns, the caller gone back to the realm.
void MarketSquare(MarketVisit& visit);

}  // namespace quill
