// The counter shops: the restaurant and the rare items shop. Both run one dialogue, told apart only
// by their tables:
//
//   arrival    clear screen; each arrival line followed by a blank line; MORE
//   main       header; welcome; two blank lines; the buy and leave choices, each followed by a
//              blank line; "What do you wish to do? [L]:". Any key but B leaves: clear screen,
//              the leaving lines, a blank line, MORE. B is echoed and opens the menu.
//   menu       header; "Ok, <salutation>. What would you like?"; two blank lines; one line per
//              item, its menu line and its price; a blank line; "What do you wish to buy?".
//              A key outside the items' letters goes back to the main screen silently.
//   order      header; the item's refusal, if it applies (its line, a blank line, MORE: done);
//              the item's add-on question, if it has one; the shop's blank lines; "That'll be
//              $<price> please."; a blank line; "You have <gold> gold."; "Buy the <name>?".
//              No: back to the main screen. Too little gold: the sorry line between blank lines,
//              MORE. Otherwise: a blank line, the thank-you line, Gold lowered, a blank line, the
//              shop's purchase line, the item's effect and effect line, the add-on's effect and
//              line if it was taken, MORE.
//
// The header of every screen but the arrival is ShopHead of the shop's title. A price is the
// item's price per Level times the caller's Level (plus the add-on's flat price), the same on
// the menu and in the charge.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "hostfiles/run.h"
#include "market/market_visit.h"

namespace quill {

// Something offered with an item before its price is named; taken, it costs a flat price on top.
struct CounterAddOn {
  std::string_view Question;  // a line, then a blank line
  std::string_view Prompt;    // the yes/no question
  int32_t Price;
  void (*Effect)(MarketVisit& visit);
  std::string_view EffectLine;
};

struct CounterItem {
  std::string_view MenuLine;  // written before the price
  std::string_view Name;      // as "Buy the <name>?" names it
  int32_t PricePerLevel;
  void (*Effect)(MarketVisit& visit);         // the purchase's change, and any lines of its own
  std::string_view EffectLine = {};           // written after the effect, unless empty
  const CounterAddOn* AddOn = nullptr;        // offered before the price is named
  bool (*Refused)(const Run& run) = nullptr;  // true: refusal_line ends the order before a price
  std::string_view RefusalLine = {};
};

struct CounterShop {
  std::string_view Title;
  std::span<const std::string_view> Arrival;
  std::string_view Welcome;
  std::string_view BuyChoice;
  std::string_view LeaveChoice;
  std::span<const std::string_view> Leaving;
  std::string_view KeeperColor;  // of the keeper's words: "Ok, ...", "That'll be ...", "I'm sorry"
  std::string_view PriceColor;   // of the amount in "That'll be $..."
  int BlankLinesBeforePrice;
  std::string_view Thanks;
  std::string_view PurchaseLine = {};  // after the thank-you line's blank line, unless empty
  std::span<const CounterItem> Items;  // lettered A, B, C... in this order
};

// One visit: the arrival, then the main screen until the caller leaves.
void VisitCounterShop(MarketVisit& visit, const CounterShop& shop);

// The item's price at the caller's Level.
int32_t PriceAtLevel(const CounterItem& item, const PlayerRecord& player);

}  // namespace quill
