// The five shops of the market square. Each runs its own dialogue and returns to the square when
// the caller leaves.
#pragma once

namespace quill {

struct MarketVisit;

void PetShop(MarketVisit& visit);        // R: Rahkar's attack animals (weapons)
void ClothesShop(MarketVisit& visit);    // A: April's outfits (armor)
void RareItemsShop(MarketVisit& visit);  // C: Carl's gems, horses and kids
void Restaurant(MarketVisit& visit);     // E: Miles' food
void Bank(MarketVisit& visit);           // U: hit points, fights and gold, deposited and withdrawn

}  // namespace quill
