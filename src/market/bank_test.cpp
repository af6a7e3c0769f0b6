/*
 * Plays whole bank visits through the door: a test sets up player and bank records, gives RunDoor
 * a string of keys, then searches the transcript and reads the records back. Seed and Stored
 * translate between the two files and one Holdings value, so hand and bank are compared in a
 * single step. Banked gold lives in the player record while banked hit points and fights live in
 * bank.dat, so a transaction may have to change both files together. A key string that ends before
 * the caller has left plays as a dropped line, which several tests use on purpose.
 */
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

// The ceiling for gold in hand and in the bank alike, since both are int32_t fields.
constexpr int32_t kMaxGold = std::numeric_limits<int32_t>::max();

// Keys that enter the market and open the bank, and keys that leave the bank (MORE after the
// leaving line) and then the market.
constexpr std::string_view kEnterBank = "yku";
// The l leaves the bank, the first k answers its MORE, and gk takes the caller out of the market.
constexpr std::string_view kLeaveAll = "lkgk";

// The screens word for word are golden files of the end-to-end tests
// (tests/golden/screens/bank_*.screen); these are the prompts that tell where a visit is.
constexpr std::string_view kMainPrompt = "What do you wish to do? [`5L`2]:`% ";
// Differs from the main prompt only in its letter, D for L, so counting main prompts leaves the
// kind menus out.
constexpr std::string_view kKindPrompt = "What do you wish to do? [`5D`2]:`% ";
// The leaving screen, right after the main screen's prompt.
constexpr std::string_view kLeaving = "\f\n`2You leave the bank. Saving bank data.";

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  // Resumes one character past the last hit, so overlapping matches count too. An empty `part`
  // would match at every position.
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Everything the bank moves, in the caller's hand and in the bank.
struct Holdings {
  // The defaults mirror the fixture's player, so Holdings{} is an untouched caller and a case
  // names only the fields it changes. Positional initialisers such as the one in Stored depend on
  // this order of fields.
  int16_t HitPoints = 40, ForestFights = 10, PlayerFights = 3;
  int32_t Gold = 1000, BankGold = 0;
  int16_t BankHitPoints = 0, BankForestFights = 0, BankPlayerFights = 0;
  // Compares every field, so a transaction that disturbs another kind fails the same check as a
  // wrong amount.
  bool operator==(const Holdings&) const = default;
};

// Lets googletest print a failed comparison. Each pair reads hand/bank: "hp 1/49" is one hit point
// held and 49 banked.
std::ostream& operator<<(std::ostream& out, const Holdings& h) {
  return out << "{hp " << h.HitPoints << "/" << h.BankHitPoints << ", ff " << h.ForestFights << "/"
             << h.BankForestFights << ", pf " << h.PlayerFights << "/" << h.BankPlayerFights
             << ", gold " << h.Gold << "/" << h.BankGold << "}";
}

// Puts the holdings into player record `index` and its bank record (earlier records zero).
void Seed(HostFixture& host, int index, const Holdings& h) {
  // Reads the record first so that the fields outside Holdings keep the fixture's values.
  PlayerRecord player = host.ReadPlayer(index);
  player.HitPoints = h.HitPoints;
  player.ForestFights = h.ForestFights;
  player.PlayerFights = h.PlayerFights;
  player.Gold = h.Gold;
  player.BankGold = h.BankGold;
  host.WritePlayer(index, player);
  // The file ends at the caller's own record: index 2 gives three records, the first two zero.
  std::vector<BankRecord> records(static_cast<size_t>(index) + 1);
  // This order is not that of Holdings: forest fights, player fights, then hit points. All three
  // values are int16_t, so a swapped pair would still compile.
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
  // Checks each kind by itself, so a loss in one cannot be hidden by a gain in another.
  EXPECT_EQ(int64_t{after.HitPoints} + after.BankHitPoints,
            int64_t{before.HitPoints} + before.BankHitPoints)
      << name;
  EXPECT_EQ(int64_t{after.ForestFights} + after.BankForestFights,
            int64_t{before.ForestFights} + before.BankForestFights)
      << name;
  EXPECT_EQ(int64_t{after.PlayerFights} + after.BankPlayerFights,
            int64_t{before.PlayerFights} + before.BankPlayerFights)
      << name;
  // The sum needs 64 bits: kMaxGold - 10 in hand with 100 in the bank totals 90 more than an
  // int32_t holds.
  EXPECT_EQ(int64_t{after.Gold} + after.BankGold, int64_t{before.Gold} + before.BankGold) << name;
}

// The deposit takes 40 hit points to 25 with 15 banked. The withdrawal answers 1, which means the
// whole account, so all 15 come back and the stored holdings equal the defaults again.
TEST(BankTest, ADepositAndItsWithdrawalLeaveTheHoldingsAsTheyWere) {
  HostFixture host;
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + "dh15\rkwh1\rk" + std::string(kLeaveAll)), 0);
  const std::string& transcript = host.Transcript();
  EXPECT_NE(transcript.find("deposit of `515 `3hit points."), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("you are, `515 `3hit points."), std::string::npos) << transcript;
  // Shown once on entry and once after each of the two transactions.
  EXPECT_EQ(Count(transcript, kMainPrompt), 3u) << transcript;
  EXPECT_NE(transcript.find(std::string(kMainPrompt) + std::string(kLeaving)), std::string::npos);
  EXPECT_EQ(Stored(host, 0), Holdings{});
}

// Changes only Sex and makes no transaction, so the clerk's words depend on the stored record
// alone.
TEST(BankTest, TheSalutationIsTheCallersOwn) {
  HostFixture host;
  PlayerRecord player = host.ReadPlayer(0);
  player.Sex = kFemale;
  host.WritePlayer(0, player);
  host.RunDoor(std::string(kEnterBank) + std::string(kLeaveAll));
  EXPECT_NE(host.Transcript().find("  \"`3Can I help you madam?`2\"\n"), std::string::npos);
}

// Amounts in Said include their colour code: "`510 " is the code `5 followed by the number 10, not
// 510.
struct TransactionCase {
  const char* Name;
  Holdings Before;
  std::string Keys;  // inside the bank, after the main screen's key
  std::string Said;  // what the clerk's closing line says of the amount or the refusal
  Holdings After;
};

// Each case starts from the fixture's holdings (40 hit points, 10 forest fights, 3 user fights,
// 1000 gold in hand, nothing in the bank) with the fields it names.
TEST(BankTest, TransactionsMoveBetweenHandAndBank) {
  // An answer of 1 means everything, except that a hit point deposit keeps one back: 50 held moves
  // 49, and 1 held moves 0. With nothing held or banked, 1 is refused as too much. Above the
  // 30,000 ceiling a deposit is refused whole, so 29990 + 11 moves nothing, whereas gold and
  // withdrawals move what fits: 32000 + 767 reaches 32767 and leaves 29233 of 30000 banked. Typed
  // numbers must be compared before any narrowing to 16 bits, where 65537 would become 1 and mean
  // everything.
  const TransactionCase cases[] = {
      // Deposits.
      {"forest fights, answer 1 deposits all",
       {},
       "df1\r",
       "`510 `3forest fights.",
       {.ForestFights = 0, .BankForestFights = 10}},
      {"hit points, answer 1 with 50 deposits 49",
       {.HitPoints = 50},
       "dh1\r",
       "`549 `3hit points.",
       {.HitPoints = 1, .BankHitPoints = 49}},
      {"hit points, answer 1 with 1 deposits 0",
       {.HitPoints = 1},
       "dh1\r",
       "`50 `3hit points.",
       {.HitPoints = 1}},
      {"hit points, answer 1 with 0 is more than held",
       {.HitPoints = 0},
       "dh1\r",
       "don't have that many hit points.",
       {.HitPoints = 0}},
      {"user fights, an amount",
       {},
       "du2\r",
       "`52 `3user fights.",
       {.PlayerFights = 1, .BankPlayerFights = 2}},
      {"gold, all but one", {}, "dg999\r", "`5999 `3gold pieces.", {.Gold = 1, .BankGold = 999}},
      {"gold, answer 1 deposits all",
       {},
       "dg1\r",
       "`51000 `3gold pieces.",
       {.Gold = 0, .BankGold = 1000}},
      {"capital keys act as small ones",
       {},
       "DF4\r",
       "`54 `3forest fights.",
       {.ForestFights = 6, .BankForestFights = 4}},
      {"more than held", {}, "dg1001\r", "don't have that many gold pieces.", {}},
      {"answer 0", {}, "dh0\r", "`50 `3hit points.", {}},
      {"empty line", {}, "df\r", "`50 `3forest fights.", {}},
      {"no number", {}, "dgabc\r", "`50 `3gold pieces.", {}},
      {"negative", {}, "dh-5\r", "`50 `3hit points.", {}},
      {"negative gold", {}, "dg-1000\r", "`50 `3gold pieces.", {}},
      {"to exactly 30,000",
       {.BankForestFights = 29990},
       "df10\r",
       "`510 `3forest fights.",
       {.ForestFights = 0, .BankForestFights = 30000}},
      {"to 30,001",
       {.ForestFights = 11, .BankForestFights = 29990},
       "df11\r",
       "up to 30,000 forest fights.",
       {.ForestFights = 11, .BankForestFights = 29990}},
      {"answer 1 beyond the ceiling",
       {.HitPoints = 500, .BankHitPoints = 29900},
       "dh1\r",
       "up to 30,000 hit points.",
       {.HitPoints = 500, .BankHitPoints = 29900}},
      {"user fights beyond the ceiling",
       {.BankPlayerFights = 29999},
       "du2\r",
       "up to 30,000 user fights.",
       {.BankPlayerFights = 29999}},
      {"gold has no ceiling",
       {.Gold = 2000000, .BankGold = 3000000},
       "dg2000000\r",
       "`52000000 `3gold pieces.",
       {.Gold = 0, .BankGold = 5000000}},
      {"typed 40000 is above 16-bit hit points",
       {.HitPoints = 32000},
       "dh40000\r",
       "don't have that many hit points.",
       {.HitPoints = 32000}},
      {"typed 65537 is not answer 1",
       {.HitPoints = 50},
       "dh65537\r",
       "don't have that many hit points.",
       {.HitPoints = 50}},
      {"gold stops at the largest balance",
       {.Gold = 100, .BankGold = kMaxGold - 5},
       "dg100\r",
       "`55 `3gold pieces.",
       {.Gold = 95, .BankGold = kMaxGold}},

      // Withdrawals.
      {"answer 1 pays out all, past MaxHitPoints",
       {.BankHitPoints = 500},
       "wh1\r",
       "`5500 `3hit points.",
       {.HitPoints = 540}},
      {"gold, answer 1",
       {.BankGold = 70000},
       "wg1\r",
       "`570000 `3gold pieces.",
       {.Gold = 71000, .BankGold = 0}},
      {"user fights, capital key",
       {.BankPlayerFights = 9},
       "wU4\r",
       "`54 `3user fights.",
       {.PlayerFights = 7, .BankPlayerFights = 5}},
      {"more than the bank holds",
       {.BankForestFights = 4},
       "wf5\r",
       "don't have that many forest fights in the bank.",
       {.BankForestFights = 4}},
      {"answer 1 from an empty account",
       {},
       "wg1\r",
       "don't have that many gold pieces in the bank.",
       {}},
      {"answer 0", {.BankHitPoints = 7}, "wh0\r", "`50 `3hit points.", {.BankHitPoints = 7}},
      {"empty line", {.BankGold = 7}, "wg\r", "`50 `3gold pieces.", {.BankGold = 7}},
      {"no number",
       {.BankForestFights = 7},
       "wfabc\r",
       "`50 `3forest fights.",
       {.BankForestFights = 7}},
      {"negative", {.BankHitPoints = 7}, "wh-3\r", "`50 `3hit points.", {.BankHitPoints = 7}},
      {"typed 40000",
       {.BankHitPoints = 30000},
       "wh40000\r",
       "don't have that many hit points in the bank.",
       {.BankHitPoints = 30000}},
      {"stops at 32,767 hit points",
       {.HitPoints = 32000, .BankHitPoints = 30000},
       "wh1\r",
       "`5767 `3hit points.",
       {.HitPoints = 32767, .BankHitPoints = 29233}},
      {"nothing fits beside 32,767 forest fights",
       {.ForestFights = 32767, .BankForestFights = 5},
       "wf5\r",
       "`50 `3forest fights.",
       {.ForestFights = 32767, .BankForestFights = 5}},
      {"stops at the largest gold",
       {.Gold = kMaxGold - 10, .BankGold = 100},
       "wg100\r",
       "`510 `3gold pieces.",
       {.Gold = kMaxGold, .BankGold = 90}},
  };
  for (const TransactionCase& c : cases) {
    // A new host for each case keeps one case's balances out of the next.
    HostFixture host;
    Seed(host, 0, c.Before);
    // The added k answers the MORE that follows a refusal as well as a completed transaction.
    EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + c.Keys + "k" + std::string(kLeaveAll)), 0)
        << c.Name;
    EXPECT_NE(host.Transcript().find(c.Said), std::string::npos) << c.Name << "\n"
                                                                 << host.Transcript();
    const Holdings after = Stored(host, 0);
    EXPECT_EQ(after, c.After) << c.Name;
    // Checks the result against Before as well, so a wrong expectation in the table cannot hide
    // gold or fights that were lost or created.
    ExpectSameTotals(c.Before, after, c.Name);
  }
}

// No k is played between the menu key and the leaving keys. If the menu stopped at a MORE, that
// pause would swallow the l and the caller would not leave from the main screen.
TEST(BankTest, KindMenusReturnSilentlyOnOtherKeys) {
  for (std::string_view menu : {"d", "w"}) {
    // An l here only goes back to the main screen, and a d inside the withdrawal menu does not
    // start a deposit.
    for (std::string_view key : {"d", "D", "x", "\r", "1", " ", "l"}) {
      const std::string name = std::string(menu) + " then '" + std::string(key) + "'";
      HostFixture host;
      Seed(host, 0, Holdings{});
      host.RunDoor(std::string(kEnterBank) + std::string(menu) + std::string(key) +
                   std::string(kLeaveAll));
      // The screen clears at once, for the main screen, which the last key leaves.
      const std::string& transcript = host.Transcript();
      EXPECT_NE(transcript.find(std::string(kKindPrompt) + "\f"), std::string::npos) << name;
      // Once on entry and once on the way back from the kind menu.
      EXPECT_EQ(Count(transcript, kMainPrompt), 2u) << name << "\n" << transcript;
      EXPECT_NE(transcript.find(std::string(kMainPrompt) + std::string(kLeaving)),
                std::string::npos)
          << name << "\n"
          << transcript;
      EXPECT_EQ(Stored(host, 0), Holdings{}) << name;
    }
  }
}

// Any key but d and w leaves, with no echo between the prompt and the leaving screen.
TEST(BankTest, TheMainScreenEchoesOnlyDepositAndWithdrawal) {
  const struct {
    std::string_view Key;
    std::string EchoThen;  // what follows the main screen's prompt
  } cases[] = {
      {"d", "D\n\f"},
      {"D", "D\n\f"},
      {"w", "W\n\f"},
      {"W", "W\n\f"},
      {"l", std::string(kLeaving)},
      {"L", std::string(kLeaving)},
      {"\r", std::string(kLeaving)},
      {"x", std::string(kLeaving)},
      {"h", std::string(kLeaving)},
  };
  for (const auto& c : cases) {
    HostFixture host;
    // The x serves both paths: in a kind menu it goes back silently, and after leaving it answers
    // MORE. The exit code is not checked, since the remaining keys then meet different screens.
    host.RunDoor(std::string(kEnterBank) + std::string(c.Key) + "x" + std::string(kLeaveAll));
    EXPECT_NE(host.Transcript().find(std::string(kMainPrompt) + c.EchoThen), std::string::npos)
        << "key '" << c.Key << "'\n"
        << host.Transcript();
  }
}

TEST(BankTest, LeavingWithoutATransactionWritesTheRecordAndReleasesTheLock) {
  HostFixture host;  // bank.dat is empty: record 0 exists only once it has been written
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + "l"), 0);  // the line drops at MORE
  EXPECT_NE(host.Transcript().find(kLeaving), std::string::npos);
  EXPECT_EQ(host.ReadFile("program/bank.dat"), "");
  EXPECT_TRUE(host.Exists("program/bank.daX"));  // start-up's lock, not yet released

  // Runs on the same host, so this visit starts with the lock file of the first one still there.
  EXPECT_EQ(host.RunDoor(std::string(kEnterBank) + std::string(kLeaveAll)), 0);
  EXPECT_NE(host.Transcript().find(std::string(kMainPrompt) + std::string(kLeaving)),
            std::string::npos);
  // One record of zeros: leaving writes the caller's record even when nothing moved.
  EXPECT_EQ(host.ReadFile("program/bank.dat"), std::string(kBankRecordSize, '\0'));
  EXPECT_FALSE(host.Exists("program/bank.daX"));
}

// Node info names the second player, so the caller's record sits between two others, and a write
// at a wrong offset would show in a neighbour or in the file's size.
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
  EXPECT_NE(host.Transcript().find("`95`3 user fights in the bank?"), std::string::npos);
  EXPECT_EQ(host.ReadBankRecord(0), records[0]);
  // The caller's {4, 5, 6} loses its 5 user fights, then gains 39 of the 40 hit points in hand: 6
  // + 39 = 45.
  EXPECT_EQ(host.ReadBankRecord(1), (BankRecord{4, 0, 45}));
  EXPECT_EQ(host.ReadBankRecord(2), records[2]);
  EXPECT_EQ(host.ReadFile("program/bank.dat").size(), 3 * kBankRecordSize);
  const PlayerRecord player = host.ReadPlayer(1);
  EXPECT_EQ(player.PlayerFights, 3 + 5);
  EXPECT_EQ(player.HitPoints, 1);
}

// The bank file holds one record and the caller is the third player. The clerk reads the absent
// record as zeros, and writing it must also fill the gap at index 1 with zeros.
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
  EXPECT_NE(host.Transcript().find("`90`3 hit points in the bank?"), std::string::npos);
  EXPECT_NE(host.Transcript().find("deposit of `55 `3hit points."), std::string::npos);
  EXPECT_EQ(host.ReadFile("program/bank.dat").size(), 3 * kBankRecordSize);
  EXPECT_EQ(host.ReadBankRecord(0), (BankRecord{7, 8, 9}));
  EXPECT_EQ(host.ReadBankRecord(1), BankRecord{});
  EXPECT_EQ(host.ReadBankRecord(2), (BankRecord{0, 0, 5}));
  EXPECT_EQ(host.ReadPlayer(2).HitPoints, 35);
  EXPECT_EQ(host.ReadPlayer(2).Gold, 0);
  // Answer 1 moved all 1000 gold into the player record, which is why the bank record above holds
  // only the 5 hit points.
  EXPECT_EQ(host.ReadPlayer(2).BankGold, 1000);
}

// Unlike leaving without a transaction, a deposit is stored before its MORE, so dropping there
// loses nothing and the file still grows to three records.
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
  // Hand/bank after each step: hit points 30/110, forest fights 0/15, hit points 60/80, gold
  // 0/1000, gold 400/600, user fights 0/3, forest fights 2/13. Then wx backs out of the withdrawal
  // menu, and dh99 is refused because only 60 are held.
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
  // Runs from the empty prefix, a drop at the first main screen, through the full visit, a drop in
  // the market.
  for (size_t length = 0; length <= visit.size(); ++length) {
    const std::string keys = std::string(kEnterBank) + visit.substr(0, length);
    const std::string name = "dropped after '" + visit.substr(0, length) + "'";
    HostFixture host;
    Seed(host, 0, before);
    EXPECT_EQ(host.RunDoor(keys), 0) << name;
    // Confirms that the visit ended by the drop and not by a regular exit.
    EXPECT_TRUE(host.Transcript().ends_with("{DROP}")) << name;
    ExpectSameTotals(before, Stored(host, 0), name);
    // From this length on every transaction that moves something is complete, so the exact result
    // is known. Shorter prefixes are held only to their totals.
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
