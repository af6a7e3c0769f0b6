// Carl's rare items: what each order charges and does to the record, the horse that is sold
// once, and the kids' names and news. The screens word for word are golden files of the
// end-to-end tests (tests/golden/screens/rare_*.screen).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

// What the shop says once a purchase is paid for; the run goes on after it.
constexpr std::string_view kThanks = "Please come back again!`2\"\n\n";

// Spelled out here and not shared with the module, so that a change to the news format makes these
// tests fail.
constexpr std::string_view kSeparator =
    "`.                                `2-`0=`2-`0=`2-`0=`2-\r\n";

// A count of 1 makes the draw certain: it gives Only, and the line after it must never be used.
constexpr std::string_view kOneName = "1\r\nOnly\r\nNever\r\n";

// The two lines that one kid adds to the news, in the order they are written. Both end with CR LF,
// so the results for several kids can be joined to give the whole file.
std::string News(std::string_view display_name, std::string_view kid) {
  return "  `5" + std::string(display_name) + "`2 bought a kid named `!" + std::string(kid) +
         "`2 from `6Carl.\r\n" + std::string(kSeparator);
}

// Writes the caller's record from the sample player with the level and gold that decide what can
// be bought. The optional setup runs last and can override either of them.
void SetPlayer(HostFixture& host, int16_t level, int32_t gold,
               void (*setup)(PlayerRecord&) = nullptr) {
  PlayerRecord player = testing::SamplePlayer(1);
  player.Level = level;
  player.Gold = gold;
  if (setup) setup(player);
  host.WritePlayer(0, player);
}

// Enters the market, opens the shop, runs the keys after its arrival MORE, leaves it and the
// market. Returns the transcript.
std::string VisitRareShop(HostFixture& host, std::string_view keys, int expected_exit = 0) {
  // y and k enter the market, c and k open the shop and pass its arrival; after the given keys, l
  // and k leave the shop and g and k the market. A run that ends early with an error leaves the
  // remaining keys unused.
  EXPECT_EQ(host.RunDoor("ykck" + std::string(keys) + "lkgk"), expected_exit);
  return host.Transcript();
}

// The price as the charge line shows it.
std::string Charge(std::string_view price) { return "$`0" + std::string(price) + "`4 please."; }

TEST(RareItemsShopTest, AKidIsChargedNamedAndInTheNews) {
  HostFixture host;
  // A kid costs 2000 per level, so 3 * 2000 = 6000 and 4000 of the 10000 remain.
  SetPlayer(host, 3, 10000);
  host.WriteFile("program/names.txt", kOneName);
  // b opens the list of items, c picks the kid, y confirms and k passes the MORE prompt.
  const std::string visit = VisitRareShop(host, "bcyk");
  EXPECT_NE(visit.find(Charge("6000")), std::string::npos) << visit;
  EXPECT_NE(visit.find("name is `$Only`4."), std::string::npos) << visit;
  // Compares the whole file, which the fixture starts out empty, so an extra line would show as
  // well.
  EXPECT_EQ(host.ReadFile("host/lognow.txt"), News("Tester", "Only"));
  const PlayerRecord player = host.ReadPlayer(0);
  EXPECT_EQ(player.Gold, 4000);
  EXPECT_EQ(player.Kids, 1);
}

// One order each: the record afterwards must equal the record before with exactly these changes.
TEST(RareItemsShopTest, OrdersChargeThePriceAndApplyTheEffect) {
  // One row of the table below. Setup prepares the record before the visit and Change turns a copy
  // of it into the record expected afterwards; News is the whole content expected in lognow.txt,
  // empty where no kid is sold.
  struct Case {
    const char* Name;
    int16_t Level;
    int32_t Gold;
    void (*Setup)(PlayerRecord&);
    const char* Keys;  // from the menu key to the MORE after the order
    const char* Item;
    const char* Price;
    bool Bought;
    void (*Change)(PlayerRecord&);
    std::string News;
  };
  // The prices are at their edges: gold equal to the price, one short of it, and level 0, where
  // the price is 0 and a caller without gold can still buy.
  const Case cases[] = {
      {"gem at level 2 with gold equal to the price", 2, 6000, [](PlayerRecord&) {}, "ayk", "Gem",
       "6000", true,
       [](PlayerRecord& p) {
         p.Gold = 0;
         p.Gems += 1;
       },
       ""},
      {"horse at level 0 costs nothing", 0, 0, [](PlayerRecord&) {}, "byk", "Horse", "0", true,
       [](PlayerRecord& p) { p.HasHorse = 1; }, ""},
      {"kid at level 0 costs nothing", 0, 0, [](PlayerRecord&) {}, "cyk", "Kid", "0", true,
       [](PlayerRecord& p) { p.Kids += 1; }, News("Tester", "Only")},
      {"kid one gold short: sorry, no news", 3, 5999, [](PlayerRecord&) {}, "cyk", "Kid", "6000",
       false, [](PlayerRecord&) {}, ""},
      {"gem one gold short", 1, 2999, [](PlayerRecord&) {}, "ayk", "Gem", "3000", false,
       [](PlayerRecord&) {}, ""},
      {"capital keys act as the lower-case ones", 1, 1000, [](PlayerRecord&) {}, "BYk", "Horse",
       "1000", true,
       [](PlayerRecord& p) {
         p.Gold = 0;
         p.HasHorse = 1;
       },
       ""},
      {"a horse is sold while HasHorse is not 1", 1, 1000, [](PlayerRecord& p) { p.HasHorse = 2; },
       "byk", "Horse", "1000", true,
       [](PlayerRecord& p) {
         // HasHorse was 2, which does not count as owning one. The sale takes the 1000 and sets
         // the field to 1 instead of adding to it.
         p.Gold = 0;
         p.HasHorse = 1;
       },
       ""},
      {"gems and kids at the top of their fields stay there", 0, 0,
       [](PlayerRecord& p) {
         // A plain addition of 1 could not be held in 16 bits. Both orders still go through and
         // the kid still reaches the news, but the counts stay at 32767. The keys of this case
         // order a gem and then a kid.
         p.Gems = INT16_MAX;
         p.Kids = INT16_MAX;
       },
       "aykbcyk", "Gem", "0", true, [](PlayerRecord&) {}, News("Tester", "Only")},
  };
  for (const Case& c : cases) {
    HostFixture host;
    host.WriteFile("program/names.txt", kOneName);
    PlayerRecord before = testing::SamplePlayer(1);
    before.Level = c.Level;
    before.Gold = c.Gold;
    c.Setup(before);
    host.WritePlayer(0, before);
    // The b here opens the list for the first order, so a case's keys start with the item. A
    // second order in the same case brings its own b.
    const std::string visit = VisitRareShop(host, "b" + std::string(c.Keys));

    // The price, the gold and the question must follow one another without a gap. The gold shown
    // is the amount before paying, and the question is asked even when the caller cannot afford
    // the item.
    EXPECT_NE(visit.find(Charge(c.Price) + "`2\"\n\nYou have `$" + std::to_string(c.Gold) +
                         "`2 gold.\nBuy the " + c.Item + "?"),
              std::string::npos)
        << c.Name << "\n"
        << visit;
    // The thanks must be there for a purchase and missing for a refusal, so both are checked in
    // one comparison.
    EXPECT_EQ(visit.find(kThanks) != std::string::npos, c.Bought) << c.Name;
    PlayerRecord expected = before;
    c.Change(expected);
    // Comparing the encoded bytes of the whole record also catches a change to a field that the
    // case does not mention.
    EXPECT_EQ(host.ReadPlayer(0).Raw, EncodePlayerRecord(expected)) << c.Name;
    EXPECT_EQ(host.ReadFile("host/lognow.txt"), c.News) << c.Name;
  }
}

TEST(RareItemsShopTest, TheGemCostsTheSameOnTheMenuAndInTheCharge) {
  HostFixture host;
  SetPlayer(host, 2, 100000);
  // b shows the list, a picks the gem and n declines. No k is needed, as declining brings no MORE
  // prompt.
  const std::string visit = VisitRareShop(host, "ban");
  // The menu's price follows the row's colour code directly: 2 * 3000 = 6000, the same as in the
  // charge.
  EXPECT_NE(visit.find(".`56000\n"), std::string::npos) << visit;
  EXPECT_NE(visit.find(Charge("6000")), std::string::npos) << visit;
}

TEST(RareItemsShopTest, ASecondHorseIsRefusedBeforeAnyPrice) {
  constexpr std::string_view kRefusal = "You already have a horse.";
  {
    SCOPED_TRACE("owned when the visit starts");
    HostFixture host;
    SetPlayer(host, 1, 5000, [](PlayerRecord& p) { p.HasHorse = 1; });
    const std::string before = host.PlayerFileBytes();
    // The second b is the horse, and k passes the MORE prompt after the refusal. There is no y,
    // because the question to buy is never reached.
    const std::string visit = VisitRareShop(host, "bbk");
    EXPECT_NE(visit.find(kRefusal), std::string::npos) << visit;
    EXPECT_EQ(visit.find("That'll be"), std::string::npos);
    EXPECT_EQ(host.PlayerFileBytes(), before);
  }
  {
    SCOPED_TRACE("bought in the same visit");
    HostFixture host;
    SetPlayer(host, 1, 5000);
    const std::string visit = VisitRareShop(host, "bbykbbk");
    const size_t sold = visit.find("Buy the Horse? [`5N`2]:`% Y\n");
    // Marks the end of the first sale. The searches below start from here, since that sale rightly
    // shows a price of its own.
    ASSERT_NE(sold, std::string::npos) << visit;
    const size_t refused = visit.find(kRefusal, sold);
    EXPECT_NE(refused, std::string::npos) << visit;
    EXPECT_EQ(visit.find("That'll be", sold), std::string::npos);
    const PlayerRecord player = host.ReadPlayer(0);
    EXPECT_EQ(player.HasHorse, 1);
    // One horse paid for: 5000 - 1000 = 4000.
    EXPECT_EQ(player.Gold, 4000);
  }
}

// Whatever the count says at or below 1, every kid is named after line 2.
TEST(RareItemsShopTest, ACountOfOneOrLessNamesEveryKidAfterLineTwo) {
  // 0 and -3 fall back to k = 1, and the last form shows that leading blanks and a plus sign are
  // accepted in the count.
  for (std::string_view count : {"1", "0", "-3", "  +1"}) {
    HostFixture host;
    // At level 0 a kid is free, so three can be ordered without any gold.
    SetPlayer(host, 0, 0);
    host.WriteFile("program/names.txt", std::string(count) + "\r\nOnly\r\nNever\r\nNot me\r\n");
    const std::string visit = VisitRareShop(host, "bcykbcykbcyk");
    EXPECT_EQ(host.ReadFile("host/lognow.txt"),
              News("Tester", "Only") + News("Tester", "Only") + News("Tester", "Only"))
        << count;
    EXPECT_EQ(host.ReadPlayer(0).Kids, 3) << count;
  }
}

// Two kids, each with its own pair of lines ending with the separator, after what was there.
TEST(RareItemsShopTest, TwoKidsAppendTwoPairsOfNewsLines) {
  HostFixture host;
  // Pays for exactly two kids at 2000 each.
  SetPlayer(host, 1, 4000);
  // The news shows this display name with its colour code kept, in place of the sample player's
  // name.
  host.WriteNodeInfo(0, "`#Grimwald the Bold");
  host.WriteFile("program/names.txt", "2\r\n`@Ash\r\nBirch\r\n");
  const std::string earlier = "  `2Somebody slew a dragon.\r\n";
  host.WriteFile("host/lognow.txt", earlier);
  const std::string visit = VisitRareShop(host, "bcykbcyk");

  std::string drawn[2];
  size_t at = 0;
  // The draws are random, so the names are read back from the transcript in the order they were
  // told. at moves past each one found, so that the second search cannot find the first kid again.
  for (std::string& name : drawn) {
    const std::string_view said = "\"`4This kid's name is `$";
    at = visit.find(said, at);
    ASSERT_NE(at, std::string::npos) << visit;
    at += said.size();
    name = visit.substr(at, visit.find("`4.`2\"\n", at) - at);
    EXPECT_TRUE(name == "`@Ash" || name == "Birch") << name;
  }
  // The earlier line must still come first, followed by the kids in the order they were bought.
  EXPECT_EQ(host.ReadFile("host/lognow.txt"), earlier + News("`#Grimwald the Bold", drawn[0]) +
                                                  News("`#Grimwald the Bold", drawn[1]));
  EXPECT_EQ(host.ReadPlayer(0).Kids, 2);
}

TEST(RareItemsShopTest, ACountBeyondTheNamesPresentDrawsAnEmptyName) {
  HostFixture host;
  SetPlayer(host, 0, 0);
  // One chance in 2^31 of drawing line 2.
  host.WriteFile("program/names.txt", "2147483647\r\nOnly\r\n");
  const std::string visit = VisitRareShop(host, "bcyk");
  // Nothing stands between the two colour codes: the empty name is printed as it is, and neither
  // the shop nor the news treats it as an error.
  EXPECT_NE(visit.find("\"`4This kid's name is `$`4.`2\"\n"), std::string::npos) << visit;
  EXPECT_EQ(host.ReadFile("host/lognow.txt"), News("Tester", ""));
}

// A failing file ends the run after the purchase: the record saved holds the changed Gold and
// Kids, and ERROR.LOG says why.
TEST(RareItemsShopTest, AKidWhoseFilesFailEndsTheRunWithTheRecordSaved) {
  // Damage breaks one file before the visit. NewsFileLeft tells whether lognow.txt should exist
  // afterwards.
  struct Case {
    const char* Name;
    void (*Damage)(HostFixture&);
    int ExitCode;
    const char* Error;
    bool NewsFileLeft;
  };
  const Case cases[] = {
      {"names.txt missing", [](HostFixture& h) { h.Remove("program/names.txt"); }, 2,
       "DOS ERROR      :File not found", true},
      {"count not a number",
       [](HostFixture& h) { h.WriteFile("program/names.txt", "many\r\nOnly\r\n"); }, 106,
       "I/O ERROR      :Bad numeric format", true},
      {"lognow.txt missing", [](HostFixture& h) { h.Remove("host/lognow.txt"); }, 2,
       "DOS ERROR      :File not found", false},
  };
  for (const Case& c : cases) {
    HostFixture host;
    SetPlayer(host, 1, 2500);
    host.WriteFile("program/names.txt", kOneName);
    // Has to follow the line above, which would otherwise put back the names.txt that a case
    // removes or spoils.
    c.Damage(host);
    const std::string visit = VisitRareShop(host, "bcyk", c.ExitCode);
    // The thanks come before the kid is named, and nothing may follow them. That holds for the
    // missing lognow.txt too, where a name has been drawn, because the news is written before the
    // name is told.
    EXPECT_TRUE(visit.ends_with(std::string(kThanks))) << c.Name << "\n" << visit;
    const PlayerRecord player = host.ReadPlayer(0);
    // 2500 - 2000 = 500: the kid stays paid for, and counted below, although it never got its
    // announcement.
    EXPECT_EQ(player.Gold, 500) << c.Name;
    EXPECT_EQ(player.Kids, 1) << c.Name;
    EXPECT_FALSE(host.Exists("host/player.daX")) << c.Name;
    const std::string log = host.ReadFile("ERROR.LOG");
    EXPECT_NE(log.find("Run-time error occurred\r\nExitcode = " + std::to_string(c.ExitCode) +
                       "\r\n" + c.Error + "\r\n"),
              std::string::npos)
        << c.Name << "\n"
        << log;
    // A missing news file must not be created by the attempt to add to it.
    EXPECT_EQ(host.Exists("host/lognow.txt"), c.NewsFileLeft) << c.Name;
    if (c.NewsFileLeft) {
      // The name is drawn before the news is written, so a failure in names.txt leaves the news
      // without a partial entry.
      EXPECT_EQ(host.ReadFile("host/lognow.txt"), "") << c.Name;
    }
  }
}

}  // namespace
}  // namespace quill
