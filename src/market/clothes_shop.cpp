// April's clothes shop: outfits are the market's armor. An outfit's bonus raises Defense
// while the record holds it as ArmorNumber and ArmorName. Four rows carry other names for a
// female character, and four list lines read otherwise than the names the outfits are sold
// under.
#include "market/item_shop.h"
#include "market/shops.h"

namespace quill {
namespace {

// Both greeting arrays include this one line, so a change here shows to every caller. It has to
// repeat the colour of kClothesShop's Speech by hand, since RunItemShop writes greeting lines just
// as they stand.
constexpr std::string_view kWelcome =
    "\"`#Welcome! My name is `!April`#,`2\" the woman says. \"`#I own this shop.`2\"";

// The shop table keeps only a span over this array, so the array must outlive it, as a
// namespace-scope constant does. An empty string prints as a blank line, and the last one sets the
// text apart from the MORE prompt.
constexpr std::string_view kGreetingForSir[] = {
    "`2As you enter the clothes shop, you see a women at the counter so",
    "`4hot`2 that you nearly fall to your knees.",
    "",
    kWelcome,
    "",
    "`7You reply hello or something but you're drooling so much, she can't",
    "`7understand you.",
    "",
};

// Shown when the run's Salutation is "madam". The Sex field is not consulted here, though it does
// pick the list lines and offer names.
constexpr std::string_view kGreetingForMadam[] = {
    "`2As you enter the clothes shop, you see a women at the counter so",
    "`4hot`2 that you are willing to become a lesbian for her.",
    "",
    kWelcome,
    "",
    "`7You reply hello and stare at the ground so she won't know what you're",
    "`7thinking.",
    "",
};

// Written on a cleared screen; the three empty entries put blank lines before the closing MORE
// prompt.
constexpr std::string_view kLeaving[] = {
    "`2You quickly hurry out of the store before `!April`2 realizes what you're thinking.",
    "",
    "",
    "",
};

// Row order is part of the saved data, because a record keeps only the row's index plus one. The
// fourth row, letter D, is stored as ArmorNumber 4, and a sale looks up that row again to pay 5000
// and take 15 off Defense. Moving a row would change what armor already held is worth. The letters
// are typed into the list lines and must match the positions. All fifteen rows must be filled: one
// left out would become an empty row at price 0 that its letter could still pick.
constexpr ItemShop kClothesShop = {
    .GreetingForSir = kGreetingForSir,
    .GreetingForMadam = kGreetingForMadam,
    .SetsSalutation = false,
    .Title = "`!April`%'s Clothes Shop",
    .MenuIntro =
        "`2\"`#We have lots of nice clothes here,`2\"`! April`2 says.`2 "
        "\"`#What would you like?`2\"",
    .MenuItems = {"`2      (`4B`2)uy an Outfit", "`2      (`4S`2)ell your armor",
                  "`2      (`4L`2)eave the shop"},
    .MenuPrompt = "`2What do you wish to do? [`5L`2]:`% ",
    .Speech = "`#",
    .Item = "`@",
    .HeldRefusalEnd = "fine outfits. I'll be happy to buy it from you,`2\" offers `!April`2.",
    .ListIntro = "`2\"`#Great! Which of my homemade outfits would you like?`2\"",
    .MissingItem = "any armor",
    .Leaving = kLeaving,
    .Rows = {{
        {"Swimsuit", "  `4A.`2 Swimsuit...............................`5", 200, 1},
        {"Ballerina Tu-Tu", " `4 B.`2 Ballerina Tu-Tu......................`5", 1000, 3},
        {"Clown Costume", "`4  C.`2 Clown Suit...........................`5", 3000, 10},
        {"Tuxedo", "`4  D.`2 Tuxedo..............................`5", 10000, 15, "Ball Gown",
         "`4  D.`2 Ball Gown...........................`5"},
        {"Jeans & T-shirt", "`4  E.`2 Jeans & T-shirt.....................`5", 30000, 25},
        {"Boy Scout Uniform", "`4  F.`2 Boy Scout Uniform..................`5", 100000, 35,
         "Girl Scout Uniform", "`4  F.`2 Girl Scout Uniform.................`5"},
        {"Basketball Uniform", "`4  G.`2 Basketball Uniform.................`5", 150000, 50},
        {"Baseball Uniform", "`4  H.`2 Basebal Uniform....................`5", 200000, 75},
        {"Football Uniform", "`4  I.`2 Football Uniform...................`5", 400000, 100},
        {"Hockey Uniform", "`4  J.`2 Hockey Uniform...................`5", 1000000, 150},
        {"Batman Costume", "`4  K.`2 Batman Costume...................`5", 4000000, 225,
         "Catwoman Costume", "`4  K.`2 Catwoman Costum..................`5"},
        {"Superman Costume", "`4  L.`2 Superman Costume................`5", 10000000, 300,
         "Supergirl Costume", "`4  L.`2 Supergirl Costume...............`5"},
        {"ROTC Uniform", "`4  M.`2 ROTC Uniform....................`5", 40000000, 400},
        {"Army Fatigues", "`4  N.`2 Army Fatigues..................`5", 100000000, 600},
        {"Dragon Scales", "`4  O.`2 Woven `0Green Dragon`2 Scales......`5", 400000000, 1000},
    }},
    .Number = &PlayerRecord::ArmorNumber,
    .Name = &PlayerRecord::ArmorName,
    .Raised = &PlayerRecord::Defense,
    .NameAfterSale = "YOU'RE NAKED!!!!",
};

}  // namespace

// Returns when the caller leaves the shop. The table is constant, so purchases and sales change
// only the player record reached through the visit.
void ClothesShop(MarketVisit& visit) { RunItemShop(visit, kClothesShop); }

}  // namespace quill
