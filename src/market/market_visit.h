// What the market's screens work on: the caller's records, and the kit they talk to the caller
// through. Start-up makes it and hands it to the entrance; the square hands it to each shop.
#pragma once

#include "doorkit/door_kit.h"
#include "hostfiles/run.h"

namespace quill {

struct MarketVisit {
  Run& Records;
  Kit& DoorKit;
};

}  // namespace quill
