#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;
using testing::SamplePlayer;

constexpr int32_t kMaxGold = std::numeric_limits<int32_t>::max();

// Keys that enter the market and open the bank, and keys that leave the bank (MORE after the
// leaving line) and then the market.
constexpr std::string_view kEnterBank = "yku";
constexpr std::string_view kLeaveAll = "lkgk";

// The screens as the transcript shows them. A colour change to the colour in force is not
// sent, so the header's first code shows only when the colour before it was another.
constexpr std::string_view kAfterPrompt = "";  // a prompt leaves `% in force
constexpr std::string_view kAfterMore = "`%";  // MORE leaves `0 in force

std::string Head(std::string_view title_code) {
  return "\f\n" + std::string(title_code) +
         " United `4Ashen Wyrm `%Bank\n"
         "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
         "\n";
}

std::string MainScreen(std::string_view title_code) {
  return Head(title_code) +
         "`2 A polite clerk approaches.  \"`3Can I help you sir?`2\"\n"
         "\n\n"
         "      (`4D`2)eposit\n\n"
         "      (`4W`2)ithdrawl\n\n"
         "      (`4L`2)eave the bank\n\n"
         "What do you wish to do? [`5L`2]:`% ";
}

std::string KindMenu(std::string_view verb) {
  return Head(kAfterPrompt) + "`2\"`3And what would you like to " + std::string(verb) +
         "?`2\"\n"
         "\n\n"
         "      (`4H`2)it points\n\n"
         "      (`4F`2)orest fights\n\n"
         "      (`4U`2)ser fights\n\n"
         "      (`4G`2)old pieces\n\n"
         "      (`4D`2)on't " +
         std::string(verb) +
         " anything\n\n"
         "What do you wish to do? [`5D`2]:`% ";
}

std::string AmountScreen(std::string_view have, std::string_view verb) {
  return Head(kAfterPrompt) + "`2\"`3You have `9" + std::string(have) + "?`2\"\n" +
         "\n"
         "\"`3How much will you " +
         std::string(verb) +
         "?`2\"\n"
         "\n\n"
         "Well, answer him!  [`51 = All`2]>  `%";
}

constexpr std::string_view kLeaving =
    "\f\n`2You leave the bank. Saving bank data.\n\n\n`0<`2MORE`0>";

// The clerk's closing line of a transaction, with the MORE after it.
std::string Clerk(std::string_view text) {
  return "\n`2\"`3" + std::string(text) + "`2\"\n`0<`2MORE`0>";
}

// Everything the bank moves, in the caller's hand and in the bank.
struct Holdings {
  int16_t HitPoints = 40, ForestFights = 10, PlayerFights = 3;
  int32_t Gold = 1000, BankGold = 0;
  int16_t BankHitPoints = 0, BankForestFights = 0, BankPlayerFights = 0;
  bool operator==(const Holdings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Holdings& h) {
  return out << "{hp " << h.HitPoints << "/" << h.BankHitPoints << ", ff " << h.ForestFights << "/"
             << h.BankForestFights << ", pf " << h.PlayerFights << "/" << h.BankPlayerFights
             << ", gold " << h.Gold << "/" << h.BankGold << "}";
}

// Puts the holdings into player record `index` and its bank record (earlier records zero).
void Seed(HostFixture& host, int index, const Holdings& h) {
  PlayerRecord player = host.ReadPlayer(index);
  player.HitPoints = h.HitPoints;
  player.ForestFights = h.ForestFights;
  player.PlayerFights = h.PlayerFights;
  player.Gold = h.Gold;
  player.BankGold = h.BankGold;
  host.WritePlayer(index, player);
  std::vector<BankRecord> records(static_cast<size_t>(index) + 1);
  records.back() = {h.BankForestFights, h.BankPlayerFights, h.BankHitPoints};
  host.WriteBankRecords(records);
}

Holdings Stored(const HostFixture& host, int index) {
  const PlayerRecord player = host.ReadPlayer(index);
  const BankRecord bank = host.ReadBankRecord(index);
  return {player.HitPoints, player.ForestFights, player.PlayerFights,   player.Gold,
          player.BankGold,  bank.BankHitPoints,  bank.BankForestFights, bank.BankPlayerFights};
}

// What the bank may never change: each kind's total of hand and bank.
void ExpectSameTotals(const Holdings& before, const Holdings& after, const std::string& name) {
  EXPECT_EQ(int64_t{after.HitPoints} + after.BankHitPoints,
            int64_t{before.HitPoints} + before.BankHitPoints)
      << name;
  EXPECT_EQ(int64_t{after.ForestFights} + after.BankForestFights,
            int64_t{before.ForestFights} + before.BankForestFights)
      << name;
  EXPECT_EQ(int64_t{after.PlayerFights} + after.BankPlayerFights,
            int64_t{before.PlayerFights} + before.BankPlayerFights)
      << name;
  EXPECT_EQ(int64_t{after.Gold} + after.BankGold, int64_t{before.Gold} + before.BankGold) << name;
}

TEST(BankTest, ADepositAndAWithdrawalShowEveryScreen) {
  HostFixture host;
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) +
                         "dh15\rk"
                         "wh1\rk" +
                         std::string(kLeaveAll)),
            0);
  const std::string bank =
      std::string(MainScreen(kAfterPrompt)) + "D\n" + KindMenu("deposit") +
      AmountScreen("40`3 hit points left", "deposit") + "15\n" +
      Clerk("Thank you for your deposit of `515 `3hit points.") + MainScreen(kAfterMore) + "W\n" +
      KindMenu("withdrawl") + AmountScreen("15`3 hit points in the bank", "withdrawl") + "1\n" +
      Clerk("Here you are, `515 `3hit points.") + MainScreen(kAfterMore) + std::string(kLeaving);
  const std::string& transcript = host.Transcript();
  const size_t start = transcript.find("\f\n United");
  ASSERT_NE(start, std::string::npos) << transcript;
  EXPECT_EQ(transcript.substr(start, bank.size()), bank);
  // Back in the square after leaving.
  EXPECT_EQ(transcript.substr(start + bank.size(), 4), "\f\n`%");
  EXPECT_EQ(Stored(host, 0), Holdings{});
}

TEST(BankTest, TheSalutationIsTheCallersOwn) {
  HostFixture host;
  PlayerRecord player = host.ReadPlayer(0);
  player.Sex = kFemale;
  host.WritePlayer(0, player);
  host.RunDoor(std::string(kEnterBank) + std::string(kLeaveAll));
  EXPECT_NE(host.Transcript().find("  \"`3Can I help you madam?`2\"\n"), std::string::npos);
}

struct TransactionCase {
  const char* name;
  Holdings before;
  std::string keys;  // inside the bank, after the main screen's key
  std::string line;  // the clerk's closing line, without its colours at either end
  Holdings after;
};

// Each case starts from the fixture's holdings (40 hit points, 10 forest fights, 3 user fights,
// 1000 gold in hand, nothing in the bank) with the fields it names.
TEST(BankTest, TransactionsMoveBetweenHandAndBank) {
  const TransactionCase cases[] = {
      // Deposits.
      {"forest fights, answer 1 deposits all",
       {},
       "df1\r",
       "Thank you for your deposit of `510 `3forest fights.",
       {.ForestFights = 0, .BankForestFights = 10}},
      {"hit points, answer 1 with 50 deposits 49",
       {.HitPoints = 50},
       "dh1\r",
       "Thank you for your deposit of `549 `3hit points.",
       {.HitPoints = 1, .BankHitPoints = 49}},
      {"hit points, answer 1 with 1 deposits 0",
       {.HitPoints = 1},
       "dh1\r",
       "Thank you for your deposit of `50 `3hit points.",
       {.HitPoints = 1}},
      {"hit points, answer 1 with 0 is more than held",
       {.HitPoints = 0},
       "dh1\r",
       "You don't have that many hit points.",
       {.HitPoints = 0}},
      {"user fights, an amount",
       {},
       "du2\r",
       "Thank you for your deposit of `52 `3user fights.",
       {.PlayerFights = 1, .BankPlayerFights = 2}},
      {"gold, all but one",
       {},
       "dg999\r",
       "Thank you for your deposit of `5999 `3gold pieces.",
       {.Gold = 1, .BankGold = 999}},
      {"gold, answer 1 deposits all",
       {},
       "dg1\r",
       "Thank you for your deposit of `51000 `3gold pieces.",
       {.Gold = 0, .BankGold = 1000}},
      {"capital keys act as small ones",
       {},
       "DF4\r",
       "Thank you for your deposit of `54 `3forest fights.",
       {.ForestFights = 6, .BankForestFights = 4}},
      {"more than held", {}, "dg1001\r", "You don't have that many gold pieces.", {}},
      {"answer 0", {}, "dh0\r", "Thank you for your deposit of `50 `3hit points.", {}},
      {"empty line", {}, "df\r", "Thank you for your deposit of `50 `3forest fights.", {}},
      {"no number", {}, "dgabc\r", "Thank you for your deposit of `50 `3gold pieces.", {}},
      {"negative", {}, "dh-5\r", "Thank you for your deposit of `50 `3hit points.", {}},
      {"negative gold", {}, "dg-1000\r", "Thank you for your deposit of `50 `3gold pieces.", {}},
      {"to exactly 30,000",
       {.BankForestFights = 29990},
       "df10\r",
       "Thank you for your deposit of `510 `3forest fights.",
       {.ForestFights = 0, .BankForestFights = 30000}},
      {"to 30,001",
       {.ForestFights = 11, .BankForestFights = 29990},
       "df11\r",
       "You can only deposit up to 30,000 forest fights.",
       {.ForestFights = 11, .BankForestFights = 29990}},
      {"answer 1 beyond the ceiling",
       {.HitPoints = 500, .BankHitPoints = 29900},
       "dh1\r",
       "You can only deposit up to 30,000 hit points.",
       {.HitPoints = 500, .BankHitPoints = 29900}},
      {"user fights beyond the ceiling",
       {.BankPlayerFights = 29999},
       "du2\r",
       "You can only deposit up to 30,000 user fights.",
       {.BankPlayerFights = 29999}},
      {"gold has no ceiling",
       {.Gold = 2000000, .BankGold = 3000000},
       "dg2000000\r",
       "Thank you for your deposit of `52000000 `3gold pieces.",
       {.Gold = 0, .BankGold = 5000000}},
      {"typed 40000 is above 16-bit hit points",
       {.HitPoints = 32000},
       "dh40000\r",
       "You don't have that many hit points.",
       {.HitPoints = 32000}},
      {"typed 65537 is not answer 1",
       {.HitPoints = 50},
       "dh65537\r",
       "You don't have that many hit points.",
       {.HitPoints = 50}},
      {"gold stops at the largest balance",
       {.Gold = 100, .BankGold = kMaxGold - 5},
       "dg100\r",
       "Thank you for your deposit of `55 `3gold pieces.",
       {.Gold = 95, .BankGold = kMaxGold}},

      // Withdrawals.
      {"answer 1 pays out all, past MaxHitPoints",
       {.BankHitPoints = 500},
       "wh1\r",
       "Here you are, `5500 `3hit points.",
       {.HitPoints = 540}},
      {"gold, answer 1",
       {.BankGold = 70000},
       "wg1\r",
       "Here you are, `570000 `3gold pieces.",
       {.Gold = 71000, .BankGold = 0}},
      {"user fights, capital key",
       {.BankPlayerFights = 9},
       "wU4\r",
       "Here you are, `54 `3user fights.",
       {.PlayerFights = 7, .BankPlayerFights = 5}},
      {"more than the bank holds",
       {.BankForestFights = 4},
       "wf5\r",
       "You don't have that many forest fights in the bank.",
       {.BankForestFights = 4}},
      {"answer 1 from an empty account",
       {},
       "wg1\r",
       "You don't have that many gold pieces in the bank.",
       {}},
      {"answer 0",
       {.BankHitPoints = 7},
       "wh0\r",
       "Here you are, `50 `3hit points.",
       {.BankHitPoints = 7}},
      {"empty line", {.BankGold = 7}, "wg\r", "Here you are, `50 `3gold pieces.", {.BankGold = 7}},
      {"no number",
       {.BankForestFights = 7},
       "wfabc\r",
       "Here you are, `50 `3forest fights.",
       {.BankForestFights = 7}},
      {"negative",
       {.BankHitPoints = 7},
       "wh-3\r",
       "Here you are, `50 `3hit points.",
       {.BankHitPoints = 7}},
      {"typed 40000",
       {.BankHitPoints = 30000},
       "wh40000\r",
       "You don't have that many hit points in the bank.",
       {.BankHitPoints = 30000}},
      {"stops at 32,767 hit points",
       {.HitPoints = 32000, .BankHitPoints = 30000},
       "wh1\r",
       "Here you are, `5767 `3hit points.",
       {.HitPoints = 32767, .BankHitPoints = 29233}},
      {"nothing fits beside 32,767 forest fights",
       {.ForestFights = 32767, .BankForestFights = 5},
       "wf5\r",
       "Here you are, `50 `3forest fights.",
       {.ForestFights = 32767, .BankForestFights = 5}},
      {"stops at the largest gold",
       {.Gold = kMaxGold - 10, .BankGold = 100},
       "wg100\r",
       "Here you are, `510 `3gold pieces.",
       {.Gold = kMaxGold, .BankGold = 90}},
  };
  for (const TransactionCase& c : cases) {
    HostFixture host;
    Seed(host, 0, c.before);
    EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + c.keys + "k" + std::string(kLeaveAll)), 0)
        << c.name;
    const std::string expected_line = Clerk(c.line) + MainScreen(kAfterMore);
    EXPECT_NE(host.Transcript().find(expected_line), std::string::npos) << c.name << "\n"
                                                                        << host.Transcript();
    const Holdings after = Stored(host, 0);
    EXPECT_EQ(after, c.after) << c.name;
    ExpectSameTotals(c.before, after, c.name);
  }
}

TEST(BankTest, KindMenusReturnSilentlyOnOtherKeys) {
  for (std::string_view menu : {"d", "w"}) {
    for (std::string_view key : {"d", "D", "x", "\r", "1", " ", "l"}) {
      const std::string name = std::string(menu) + " then '" + std::string(key) + "'";
      HostFixture host;
      Seed(host, 0, Holdings{});
      host.RunDoor(std::string(kEnterBank) + std::string(menu) + std::string(key) +
                   std::string(kLeaveAll));
      const std::string expected = KindMenu(menu == "d" ? "deposit" : "withdrawl") +
                                   MainScreen(kAfterPrompt) + std::string(kLeaving);
      EXPECT_NE(host.Transcript().find(expected), std::string::npos) << name << "\n"
                                                                     << host.Transcript();
      EXPECT_EQ(Stored(host, 0), Holdings{}) << name;
    }
  }
}

TEST(BankTest, TheMainScreenEchoesOnlyDepositAndWithdrawal) {
  const struct {
    std::string_view key;
    std::string echo_then;  // what follows the main screen's prompt
  } cases[] = {
      {"d", "D\n" + KindMenu("deposit")},   {"D", "D\n" + KindMenu("deposit")},
      {"w", "W\n" + KindMenu("withdrawl")}, {"W", "W\n" + KindMenu("withdrawl")},
      {"l", std::string(kLeaving)},         {"L", std::string(kLeaving)},
      {"\r", std::string(kLeaving)},        {"x", std::string(kLeaving)},
      {"h", std::string(kLeaving)},
  };
  for (const auto& c : cases) {
    HostFixture host;
    host.RunDoor(std::string(kEnterBank) + std::string(c.key) + "x" + std::string(kLeaveAll));
    EXPECT_NE(host.Transcript().find(MainScreen(kAfterPrompt) + c.echo_then), std::string::npos)
        << "key '" << c.key << "'\n"
        << host.Transcript();
  }
}

TEST(BankTest, LeavingWithoutATransactionWritesTheRecordAndReleasesTheLock) {
  HostFixture host;  // bank.dat is empty: record 0 exists only once it has been written
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + "l"), 0);  // the line drops at MORE
  EXPECT_NE(host.Transcript().find(kLeaving), std::string::npos);
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "");
  EXPECT_TRUE(host.Exists("program/bank.daX"));  // start-up's lock, not yet released

  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + std::string(kLeaveAll)), 0);
  EXPECT_NE(host.Transcript().find(MainScreen(kAfterPrompt) + std::string(kLeaving)),
            std::string::npos);
  EXPECT_EQ(host.ReadFile("program/bank.dat"), std::string(kBankRecordSize, '\0'));
  EXPECT_FALSE(host.Exists("program/bank.daX"));
}

TEST(BankTest, LeavingWritesOnlyTheCallersRecord) {
  HostFixture host;
  host.WriteNodeInfo(1, "Second");
  const std::vector<BankRecord> records = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  host.WriteBankRecords(records);
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) +
                         "wu5\rk"
                         "dh1\rk" +
                         std::string(kLeaveAll)),
            0);
  EXPECT_NE(host.Transcript().find("You have `95`3 user fights in the bank?"), std::string::npos);
  EXPECT_EQ(host.ReadBankRecord(0), records[0]);
  EXPECT_EQ(host.ReadBankRecord(1), (BankRecord{4, 0, 45}));
  EXPECT_EQ(host.ReadBankRecord(2), records[2]);
  EXPECT_EQ(host.ReadFile("program/bank.dat").size(), 3 * kBankRecordSize);
  const PlayerRecord player = host.ReadPlayer(1);
  EXPECT_EQ(player.PlayerFights, 3 + 5);
  EXPECT_EQ(player.HitPoints, 1);
}

TEST(BankTest, ANewPlayerPastTheEndOfTheBankFileStartsFromZeros) {
  HostFixture host;
  host.WriteNodeInfo(2, "Newbie");
  host.WriteBankRecords({{7, 8, 9}});
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) +
                         "wh0\rk"
                         "dh5\rk"
                         "dg1\rk" +
                         std::string(kLeaveAll)),
            0);
  EXPECT_NE(host.Transcript().find(AmountScreen("0`3 hit points in the bank", "withdrawl")),
            std::string::npos);
  EXPECT_NE(host.Transcript().find(Clerk("Thank you for your deposit of `55 `3hit points.")),
            std::string::npos);
  EXPECT_EQ(host.ReadFile("program/bank.dat").size(), 3 * kBankRecordSize);
  EXPECT_EQ(host.ReadBankRecord(0), (BankRecord{7, 8, 9}));
  EXPECT_EQ(host.ReadBankRecord(1), BankRecord{});
  EXPECT_EQ(host.ReadBankRecord(2), (BankRecord{0, 0, 5}));
  EXPECT_EQ(host.ReadPlayer(2).HitPoints, 35);
  EXPECT_EQ(host.ReadPlayer(2).Gold, 0);
  EXPECT_EQ(host.ReadPlayer(2).BankGold, 1000);
}

TEST(BankTest, ANewPlayerWhoseLineDropsStillGetsTheRecord) {
  HostFixture host;
  host.WriteNodeInfo(2, "Newbie");
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + "df4\r"), 0);  // drops at MORE
  EXPECT_EQ(host.ReadFile("program/bank.dat").size(), 3 * kBankRecordSize);
  EXPECT_EQ(host.ReadBankRecord(0), BankRecord{});
  EXPECT_EQ(host.ReadBankRecord(1), BankRecord{});
  EXPECT_EQ(host.ReadBankRecord(2), (BankRecord{4, 0, 0}));
  EXPECT_EQ(host.ReadPlayer(2).ForestFights, 6);
}

// A visit of every kind both ways; the line drops after every prefix of its keys, so at every
// prompt and in the middle of every typed amount.
TEST(BankTest, ADroppedLineLeavesBothFilesAgreeing) {
  const Holdings before = {.HitPoints = 40,
                           .ForestFights = 10,
                           .PlayerFights = 3,
                           .Gold = 1000,
                           .BankGold = 0,
                           .BankHitPoints = 100,
                           .BankForestFights = 5,
                           .BankPlayerFights = 0};
  const std::string visit =
      "dh10\rk"
      "df1\rk"
      "wh30\rk"
      "dg1\rk"
      "wg400\rk"
      "du3\rk"
      "wf2\rk"
      "wx"
      "dh99\rk"
      "lk";
  for (size_t length = 0; length <= visit.size(); ++length) {
    const std::string keys = std::string(kEnterBank) + visit.substr(0, length);
    const std::string name = "dropped after '" + visit.substr(0, length) + "'";
    HostFixture host;
    Seed(host, 0, before);
    EXPECT_EQ(host.RunDoor(keys), 0) << name;
    EXPECT_TRUE(host.Transcript().ends_with("{DROP}")) << name;
    ExpectSameTotals(before, Stored(host, 0), name);
    if (length >= visit.find("dh99")) {
      const Holdings after = {.HitPoints = 60,
                              .ForestFights = 2,
                              .PlayerFights = 0,
                              .Gold = 400,
                              .BankGold = 600,
                              .BankHitPoints = 80,
                              .BankForestFights = 13,
                              .BankPlayerFights = 3};
      EXPECT_EQ(Stored(host, 0), after) << name;
    }
  }
}

}  // namespace
}  // namespace quill
