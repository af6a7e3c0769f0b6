// Miles' restaurant (E): five dishes priced by Level, each raising one value, and fries on top of
// any dish but fries. The owner's name is written with the byte 239 twice (code page 437).
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/player_record.h"
#include "market/counter_shop.h"
#include "market/shops.h"

namespace quill {
namespace {

constexpr CounterAddOn kFries{
    .question = "`2\"`%Would you like fries with that?`2\"",
    .prompt = "`2Fries? [`5N`2]:`% ",
    .price = 50,
    .Effect = [](Run& run) { AddToField(run.Player.Experience, 10); },
    .effect_line = "`2And your experience goes up by 10!",
};

constexpr CounterItem kFood[] = {
    {.menu_line = "  `4A.`2 Hamburger............................`5",
     .name = "food",
     .price_per_level = 20,
     .Effect = [](Run& run) { run.Player.HitPoints = run.Player.MaxHitPoints; },
     .effect_line = "`2You are totally refreshed!",
     .add_on = &kFries},
    {.menu_line = " `4 B.`2 Cheeseburger.........................`5",
     .name = "food",
     .price_per_level = 200,
     .Effect = [](Run& run) { AddToField(run.Player.MaxHitPoints, 1); },
     .effect_line = "`2Your max hit points goes up by one!",
     .add_on = &kFries},
    {.menu_line = "`4  C.`2 Big Mac..............................`5",
     .name = "food",
     .price_per_level = 500,
     .Effect = [](Run& run) { AddToField(run.Player.Strength, 1); },
     .effect_line = "`2Your strength is increased by one!",
     .add_on = &kFries},
    {.menu_line = "`4  D.`2 Salad................................`5",
     .name = "food",
     .price_per_level = 800,
     .Effect = [](Run& run) { AddToField(run.Player.Charm, 1); },
     .effect_line = "`2Eating rabbit food helps you look better!",
     .add_on = &kFries},
    {.menu_line = "`4  E.`2 Fries................................`5",
     .name = "food",
     .price_per_level = 10,
     .Effect = [](Run& run) { AddToField(run.Player.Experience, 10); },
     .effect_line = "`2You get 10 experience points!"},
};

constexpr std::string_view kArrival[] = {
    "`2You smell a delicious aroma coming from the kitchen.",
    "`7That `$Miles`7 is going to be a great chef and millionare someday, you think.",
};

constexpr std::string_view kLeaving[] = {
    "`2As you walk out the restaurant, you wave to the girl behind the counter",
};

constexpr CounterShop kRestaurant{
    .title =
        "`$Miles \xEF\xEF"
        "cDonald`%'s `%Restaurant",
    .arrival = kArrival,
    .welcome =
        "`2\"`%Welcome to `$\xEF\xEF"
        "cDonald`%'s,`2\" a sales girl says.`2 "
        "\"`%May I help you?`2\"",
    .buy_choice = "`2      (`4B`2)uy food",
    .leave_choice =
        "`2      (`4L`2)eave `$\xEF\xEF"
        "cDonald`2's",
    .leaving = kLeaving,
    .keeper_color = "`%",
    .price_color = "`5",
    .blank_lines_before_price = 2,
    .thanks = "`2\"`%Thank you! Come again!`2\"",
    .purchase_line = "`2You eat the food and:",
    .items = kFood,
};

}  // namespace

void Restaurant(Run& run) { VisitCounterShop(run, kRestaurant); }

}  // namespace quill
