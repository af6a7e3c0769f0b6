// The five shops of the market square. Each runs its own dialogue and returns to the square when
// the caller leaves.
#pragma once

namespace quill {

void PetShop();        // R: Rahkar's attack animals (weapons)
void ClothesShop();    // A: April's outfits (armor)
void RareItemsShop();  // C: Carl's gems, horses and kids
void Restaurant();     // E: Miles' food
void Bank();           // U: hit points, fights and gold, deposited and withdrawn

}  // namespace quill
