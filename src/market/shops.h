// The five shops of the market square. Each runs its own dialogue and returns to the square when
// the caller leaves.
#pragma once

namespace quill {

struct Run;

void PetShop(Run& run);        // R: Rahkar's attack animals (weapons)
void ClothesShop(Run& run);    // A: April's outfits (armor)
void RareItemsShop(Run& run);  // C: Carl's gems, horses and kids
void Restaurant(Run& run);     // E: Miles' food
void Bank(Run& run);           // U: hit points, fights and gold, deposited and withdrawn

}  // namespace quill
