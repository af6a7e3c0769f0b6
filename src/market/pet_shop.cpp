// Rahkar's pet shop: attack animals are the market's weapons. An animal's bonus raises
// Strength while the record holds it as WeaponNumber and WeaponName.
#include "market/item_shop.h"
#include "market/shops.h"

namespace quill {
namespace {

// Colour codes carry over within a line, so each spoken part switches to `3 after its opening
// quote and back to `2 for the closing one. The same `3 is the table's Speech colour; change the
// two together.
constexpr std::string_view kGreeting[] = {
    "`2As you enter the pet shop, a sales person walks over.",
    "",
    "\"`3Welcome! My name is `@Rahkar`3,`2\"the sales person says. \"`3I own this pet store.`2\"",
    "",
    "`7This fruit sounds like he was hit in the groin one too many times, you think",
    "to yourself.",
    "",
};

// Goes with the menu's K choice, which is also the default shown in the prompt, so the text has
// the caller kicking the owner on the way out.
constexpr std::string_view kLeaving[] = {
    "`2You kick `@Rahkar`2 and run out of the store. You smile as you recall the",
    "`2funny noise he made.",
    "",
    "",
    "",
};

// All that sets this shop apart from the code in RunItemShop. The three pointers to members choose
// the record fields that the shared code works on: the number and name of the held weapon, and the
// Strength that it raises. In Rows the first number is the price and the second the bonus, from
// 200 for 5 up to 400000000 for 1800, both rising with every row. The letters A to O are typed
// into the menu texts, so moving a row means relettering it. The last name holds a colour code and
// takes 18 bytes for 16 visible characters.
constexpr ItemShop kPetShop = {
    .GreetingForSir = kGreeting,
    .GreetingForMadam = kGreeting,
    .SetsSalutation = true,
    .Title = "`@Rahkar`%'s Pet Shop",
    .MenuIntro =
        "`2\"`3We have many fine attack animals,`2\"`@ Rahkar`2 says.`2 \"`3What would you like?\"",
    .MenuItems = {"`2      (`4B`2)uy an animal", "`2      (`4S`2)ell your weapon",
                  "`2      (`4K`2)ick `@Rahkar`2 and run"},
    .MenuPrompt = "`2What do you wish to do? [`5K`2]:`% ",
    .Speech = "`3",
    .Item = "`5",
    .HeldRefusalEnd = "terrible beasts. I'll be happy to buy it from you,`2\" offers `@Rahkar`2.",
    .ListIntro = "`2\"`3Great! Which of our many fine creatures would you like?`2\"",
    .MissingItem = "a weapon",
    .Leaving = kLeaving,
    .Rows = {{
        {"Angry Hampster", "  `4A.`2 Angry Hampster.........................`5", 200, 5},
        {"Hyper Guinea Pig", " `4 B.`2 Hyper Guinea Pig.....................`5", 1000, 10},
        {"Rabid Wombat", "`4  C.`2 Rabid Wombat.........................`5", 3000, 20},
        {"Doberman", "`4  D.`2 Doberman............................`5", 10000, 30},
        {"Rattlesnake", "`4  E.`2 Rattlesnake.........................`5", 30000, 40},
        {"Warthog", "`4  F.`2 Warthog............................`5", 100000, 60},
        {"King Cobra", "`4  G.`2 King Cobra.........................`5", 150000, 80},
        {"Black Widow", "`4  H.`2 Black Widow........................`5", 200000, 120},
        {"Gila Monster", "`4  I.`2 Gila Monster.......................`5", 400000, 180},
        {"Lawyer", "`4  J.`2 Lawyer...........................`5", 1000000, 250},
        {"Upset Elephant", "`4  K.`2 Upset Elephant...................`5", 4000000, 350},
        {"Wild Boar", "`4  L.`2 Wild Boar.......................`5", 10000000, 500},
        {"Grizzly Bear", "`4  M.`2 Grizzly Bear....................`5", 40000000, 800},
        {"Trained Lion", "`4  N.`2 Trained Lion...................`5", 100000000, 1200},
        {"The `0Green Dragon", "`4  O.`2 The`0 Green Dragon`2...............`5", 400000000, 1800},
    }},
    .Number = &PlayerRecord::WeaponNumber,
    .Name = &PlayerRecord::WeaponName,
    .Raised = &PlayerRecord::Strength,
    .NameAfterSale = "Foul Language",
};

}  // namespace

// The dialogue itself lives in RunItemShop; wording, prices and bonuses are changed in the table
// above. Returning from here brings the caller back to the square's loop.
void PetShop(MarketVisit& visit) { RunItemShop(visit, kPetShop); }

}  // namespace quill
