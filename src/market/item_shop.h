// The dialogue that Rahkar's pet shop and April's clothes shop share. A caller buys one of
// fifteen items with the gold in hand, or sells the item held back for half its price; the
// record holds one item at a time (a number, 0 for none, and a name) and the item's bonus is
// added to one statistic while it is held. Each shop is a table of its texts, colours, rows
// and the record fields it works on; RunItemShop is the whole dialogue for any of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hostfiles/player_record.h"
#include "hostfiles/run.h"
#include "market/market_visit.h"

namespace quill {

inline constexpr int kShopRows = 15;

// One row of a shop's list. Its letter ('A' + index) picks it in the list; its number
// (index + 1) is what the record holds while the item is owned. The female texts apply to a
// character of Sex 5; left empty, the row reads the same for every caller.
struct ShopRow {
  std::string_view OfferName;  // in the dialogue; stored without colour codes
  std::string_view ListLine;   // the row's line in the list before its price, which follows
                               // with thousands separators
  int32_t Price;               // a sale pays half of it
  int16_t Bonus;               // added on purchase, taken off again on sale
  std::string_view FemaleOfferName = {};
  std::string_view FemaleListLine = {};
};

// A shop's whole identity. Text lists are written line by line ("" a blank line); speech
// and item are the colour codes of the shopkeeper's words and of item names and amounts
// inside them.
struct ItemShop {
  std::span<const std::string_view> GreetingForSir;    // once per visit, before a MORE
  std::span<const std::string_view> GreetingForMadam;  // the same, chosen by the Salutation
  bool SetsSalutation;     // the entry sets the Salutation from Sex after the greeting
  std::string_view Title;  // heads every screen of the shop
  std::string_view MenuIntro;
  std::array<std::string_view, 3> MenuItems;  // buy, sell, leave; a blank line after each
  std::string_view MenuPrompt;  // names the leave key as the default: any key but B and S
  std::string_view Speech;
  std::string_view Item;
  std::string_view HeldRefusalEnd;  // the second line of the offer to buy the item held
  std::string_view ListIntro;
  std::string_view MissingItem;  // "I'm sorry, sir, but you don't have <this> for me to buy."
  std::span<const std::string_view> Leaving;  // after a clear screen, before a MORE
  std::array<ShopRow, kShopRows> Rows;
  int16_t PlayerRecord::*Number;  // the row number of the item held, 0 for none
  std::string PlayerRecord::*Name;
  int16_t PlayerRecord::*Raised;  // the statistic that the bonus raises
  std::string_view NameAfterSale;
};

// Greets the caller, then runs the shop's menu until the caller leaves.
void RunItemShop(MarketVisit& visit, const ItemShop& shop);

}  // namespace quill
