// Carl's rare items shop (C): a gem, a horse (one at most) and kids, priced by Level. Every kid
// gets a name from names.txt and two lines in the host game's daily news.
#include <string>

#include "hostfiles/field_arithmetic.h"
#include "hostfiles/player_record.h"
#include "market/counter_shop.h"
#include "market/kid_names.h"
#include "market/shop_helpers.h"
#include "market/shops.h"
#include "text/color_text.h"

namespace quill {
namespace {

// Gold and Kids change first: should names.txt or lognow.txt fail, the record saved at the end
// still holds the purchase.
void BuyKid(MarketVisit& visit) {
  Kit& kit = visit.DoorKit;
  Run& run = visit.Records;
  AddToField(run.Player.Kids, 1);
  const std::string name = DrawKidName(run);
  AnnounceKid(run, name);
  DoorWriteLn(kit, "`2\"`4This kid's name is `$" + name + "`4.`2\"");
}

constexpr CounterItem kRareItems[] = {
    {.MenuLine = "  `4A.`2 Gem..................................`5",
     .Name = "Gem",
     .PricePerLevel = 3000,
     .Effect = [](MarketVisit& visit) { AddToField(visit.Records.Player.Gems, 1); }},
    {.MenuLine = " `4 B.`2 Horse................................`5",
     .Name = "Horse",
     .PricePerLevel = 1000,
     .Effect = [](MarketVisit& visit) { visit.Records.Player.HasHorse = 1; },
     .Refused = [](const Run& run) { return run.Player.HasHorse == 1; },
     .RefusalLine = "`2\"`4You already have a horse. I doubt you can take care of two.`2\""},
    {.MenuLine = "`4  C.`2 Kid..................................`5",
     .Name = "Kid",
     .PricePerLevel = 2000,
     .Effect = BuyKid},
};

constexpr std::string_view kArrival[] = {
    "`2You enter the store and see many strange and rare things.",
    "`2For once your mind is a total blank.",
};

constexpr std::string_view kLeaving[] = {
    "`2As you walk out the store, your mind continues thinking about what strange",
    "things were in there.",
};

constexpr CounterShop kRareItemsShop{
    .Title = "`6Carl`%'s World of the Unknown",
    .Arrival = kArrival,
    .Welcome = "`2\"`4Welcome to my shop,`2\" an old man says.`2 \"`4May I help you?`2\"",
    .BuyChoice = "`2      (`4B`2)uy something",
    .LeaveChoice = "`2      (`4L`2)eave the store",
    .Leaving = kLeaving,
    .KeeperColor = "`4",
    .PriceColor = "`0",
    .BlankLinesBeforePrice = 0,
    .Thanks = "`2\"`4Thank you! Please come back again!`2\"",
    .Items = kRareItems,
};

}  // namespace

void RareItemsShop(MarketVisit& visit) { VisitCounterShop(visit, kRareItemsShop); }

}  // namespace quill
