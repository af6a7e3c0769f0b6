// Miles' restaurant (E): five dishes priced by Level, each raising one value, and fries on top of
// any dish but fries. The owner's name is written with the byte 239 twice (code page 437).
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/player_record.h"
#include "market/counter_shop.h"
#include "market/shops.h"

namespace quill {
namespace {

// Defined ahead of the menu because four dishes there store its address, which a constexpr table
// can do only for an object with static storage. Price is a flat 50, not multiplied by Level: at
// level 5 it equals the price of the fries dish (10 times 5), and above that level the add-on is
// the cheaper way to the same 10 experience.
constexpr CounterAddOn kFries{
    .Question = "`2\"`%Would you like fries with that?`2\"",
    .Prompt = "`2Fries? [`5N`2]:`% ",
    .Price = 50,
    .Effect = [](MarketVisit& visit) { AddToField(visit.Records.Player.Experience, 10); },
    .EffectLine = "`2And your experience goes up by 10!",
};

// Prices grow with the caller's Level: at level 3 a hamburger costs 60 and a cheeseburger 600.
// Fries carry no AddOn, so that they are not offered on top of themselves. Every EffectLine states
// its amount or result in words, so changing an Effect means changing its line too.
constexpr CounterItem kFood[] = {
    {.MenuLine = "  `4A.`2 Hamburger............................`5",
     .Name = "food",
     .PricePerLevel = 20,
     .Effect =
         [](MarketVisit& visit) {
           // Assigned rather than added to: 12 of 40 hit points become 40. The cheeseburger, by
           // contrast, raises the maximum and leaves the current hit points as they are.
           visit.Records.Player.HitPoints = visit.Records.Player.MaxHitPoints;
         },
     .EffectLine = "`2You are totally refreshed!",
     .AddOn = &kFries},
    {.MenuLine = " `4 B.`2 Cheeseburger.........................`5",
     .Name = "food",
     .PricePerLevel = 200,
     .Effect = [](MarketVisit& visit) { AddToField(visit.Records.Player.MaxHitPoints, 1); },
     .EffectLine = "`2Your max hit points goes up by one!",
     .AddOn = &kFries},
    {.MenuLine = "`4  C.`2 Big Mac..............................`5",
     .Name = "food",
     .PricePerLevel = 500,
     .Effect = [](MarketVisit& visit) { AddToField(visit.Records.Player.Strength, 1); },
     .EffectLine = "`2Your strength is increased by one!",
     .AddOn = &kFries},
    {.MenuLine = "`4  D.`2 Salad................................`5",
     .Name = "food",
     .PricePerLevel = 800,
     .Effect = [](MarketVisit& visit) { AddToField(visit.Records.Player.Charm, 1); },
     .EffectLine = "`2Eating rabbit food helps you look better!",
     .AddOn = &kFries},
    {.MenuLine = "`4  E.`2 Fries................................`5",
     .Name = "food",
     .PricePerLevel = 10,
     .Effect = [](MarketVisit& visit) { AddToField(visit.Records.Player.Experience, 10); },
     .EffectLine = "`2You get 10 experience points!"},
};

// The second line is the caller's own thought, set in `7 like the thoughts at the entrance and in
// the pet shop.
constexpr std::string_view kArrival[] = {
    "`2You smell a delicious aroma coming from the kitchen.",
    "`7That `$Miles`7 is going to be a great chef and millionare someday, you think.",
};

constexpr std::string_view kLeaving[] = {
    "`2As you walk out the restaurant, you wave to the girl behind the counter",
};

// The owner's name is broken off after its two \xEF bytes wherever it appears, since the c and D
// that follow are hex digits and would be read into the escape. PurchaseLine ends in a colon
// because the dish's EffectLine completes the sentence.
constexpr CounterShop kRestaurant{
    .Title =
        "`$Miles \xEF\xEF"
        "cDonald`%'s `%Restaurant",
    .Arrival = kArrival,
    .Welcome =
        "`2\"`%Welcome to `$\xEF\xEF"
        "cDonald`%'s,`2\" a sales girl says.`2 "
        "\"`%May I help you?`2\"",
    .BuyChoice = "`2      (`4B`2)uy food",
    .LeaveChoice =
        "`2      (`4L`2)eave `$\xEF\xEF"
        "cDonald`2's",
    .Leaving = kLeaving,
    .KeeperColor = "`%",
    .PriceColor = "`5",
    .BlankLinesBeforePrice = 2,
    .Thanks = "`2\"`%Thank you! Come again!`2\"",
    .PurchaseLine = "`2You eat the food and:",
    .Items = kFood,
};

}  // namespace

// VisitCounterShop also runs the rare items shop, so a change to the dialogue there shows in both;
// a change for the restaurant alone belongs in its table.
void Restaurant(MarketVisit& visit) { VisitCounterShop(visit, kRestaurant); }

}  // namespace quill
