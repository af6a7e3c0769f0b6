// The entrance, the market square and the ends of a run, on a caller's terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// Follows a caller from the entrance to the square and out again, and compares the screen and the
// host's files with what each way of ending should leave. Start and EnterSquare carry the shared
// host and term to this prompt; the last test instead builds a fresh pair for each ending, so no
// ending sees another's files. Two tests compare the player file byte for byte, and the deposit
// test compares the two gold fields. Results are read from disk after WaitExit, when the run can
// write no more.
constexpr std::string_view kSquarePrompt = "What do you wish to do? [G]:";

// A player file whose every byte the module does not read is random.
void WriteRandomPlayers(HostFixture& host) {
  std::vector<PlayerRecord> players;
  // Fixed seeds give the same three records on every run, so a failure can be repeated.
  for (uint32_t seed = 11; seed < 14; ++seed) {
    std::mt19937 random(seed);
    std::array<uint8_t, kPlayerRecordSize> bytes;
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    // These two bytes are held to 0 to 20 before decoding, for example 200 % 21 = 11 and 21 % 21 =
    // 0; the rest keep whatever value was drawn.
    bytes[82] %= 21;
    bytes[131] %= 21;
    players.push_back(DecodePlayerRecord(bytes));
  }
  host.WritePlayers(players);
}

class MarketTest : public ::testing::Test {
 protected:
  void Start() {
    term = std::make_unique<PtyTerminal>(
        std::vector<std::string>{InstallBinary(host.ProgramDir()), "1", host.HostDir()},
        host.Root());
    ASSERT_TRUE(term->WaitFor("Shall you enter? [N]:")) << term->ScreenText();
  }
  void EnterSquare() {
    term->Send("y");
    ASSERT_TRUE(term->WaitFor("<MORE>")) << term->ScreenText();
    term->Send(" ");
    ASSERT_TRUE(term->WaitFor(kSquarePrompt)) << term->ScreenText();
  }

  HostFixture host;
  std::unique_ptr<PtyTerminal> term;
};

TEST_F(MarketTest, RefusingWithEnterShowsTheOlderVersion) {
  WriteRandomPlayers(host);
  // Taken from the file as written, not from the random arrays, so a later difference can come
  // only from the run.
  const std::string before = host.PlayerFileBytes();
  Start();
  // Enter takes the default, and the screen then shows the N as though it had been typed.
  term->Send("\r");
  ASSERT_TRUE(term->WaitFor("<MORE>"));
  EXPECT_NE(term->ScreenText().find("Shall you enter? [N]: N"), std::string::npos);
  term->Send("x");
  ASSERT_TRUE(term->WaitFor("This is version 1.11")) << term->ScreenText();
  EXPECT_EQ(term->WaitExit(), 0);
  EXPECT_EQ(host.PlayerFileBytes(), before);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  // Of the two .daX files, the player's is absent after the run while the bank's stays.
  EXPECT_TRUE(host.Exists("program/bank.daX"));
}

TEST_F(MarketTest, TheSquareAsTheCallerSeesItAndGLeaves) {
  WriteRandomPlayers(host);
  const std::string before = host.PlayerFileBytes();
  Start();
  EnterSquare();
  // Colours are sampled where they change. In the pet shop row, column 7 is the key R in 4, column
  // 9 the first letter after the bracket in 12, and column 14 the apostrophe, back in 2.
  const struct {
    int Row;
    std::string_view Text;
    std::vector<std::pair<int, int>> Colours;  // column of a glyph (a blank shows none), PC colour
  } rows[] = {
      {1, "The Ashen Wyrm Quillabyrne", {{0, 15}, {4, 4}, {15, 15}}},
      {2, "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-", {{0, 9}, {66, 9}}},
      {4, "There are busy people everywhere. You see many stores.", {{0, 2}}},
      {5, "Which will you go to?", {{0, 2}}},
      {7, "      (R)ahkar's Pet Shop", {{6, 2}, {7, 4}, {8, 2}, {9, 12}, {14, 2}}},
      {9, "      (A)pril's Clothes Shop", {{7, 4}, {9, 11}, {13, 2}}},
      {11, "      (C)arl's Rare Items", {{7, 4}, {9, 6}, {12, 2}}},
      {13,
       "      (E)at at Miles \u2229\u2229cDonald's Restaurant",
       {{7, 4}, {9, 2}, {15, 14}, {29, 14}, {30, 2}}},
      {15, "      (U)nited Ashen Wyrm Bank", {{7, 4}, {9, 2}, {15, 4}, {26, 2}}},
      {17, "      (G)o back to the Realm", {{7, 4}, {9, 2}}},
      {19, "What do you wish to do? [G]:", {{0, 2}, {25, 5}, {26, 2}}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(term->Row(r.Row), r.Text) << "row " << r.Row;
    for (const auto& [col, colour] : r.Colours) {
      EXPECT_EQ(term->ForegroundAt(r.Row, col), colour) << "row " << r.Row << " col " << col;
    }
  }
  // Together with the rows in the table these make up 0 to 19, so a stray line anywhere down to
  // the prompt fails.
  for (int blank : {0, 3, 6, 8, 10, 12, 14, 16, 18}) EXPECT_EQ(term->Row(blank), "") << blank;

  term->Send("g");
  ASSERT_TRUE(term->WaitFor("You leave the quillabyrne, and return to the realm."));
  ASSERT_TRUE(term->WaitFor("<MORE>"));
  term->Send("\r");
  ASSERT_TRUE(term->WaitFor("This is version 1.1")) << term->ScreenText();
  EXPECT_EQ(term->WaitExit(), 0);
  // The text waited for above is also the beginning of the 1.11 line, so the longer one is ruled
  // out separately, once the run has ended and the screen is final.
  EXPECT_EQ(term->ScreenText().find("This is version 1.11"), std::string::npos);
  EXPECT_EQ(host.PlayerFileBytes(), before);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_TRUE(host.Exists("program/bank.daX"));
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

TEST_F(MarketTest, FiftyShopRoundTripsEachRedrawTheWholeSquare) {
  Start();
  EnterSquare();
  const std::string square = term->ScreenText();
  for (int visit = 0; visit < 50; ++visit) {
    // Even visits send u and odd ones U, so both forms of the key are covered.
    term->Send(visit % 2 ? "U" : "u");  // the bank, left at once
    ASSERT_TRUE(term->WaitFor("Can I help you")) << visit;
    term->Send("l");
    ASSERT_TRUE(term->WaitFor("Saving bank data.")) << visit;
    term->Send("k");
    // The whole screen is compared, as the prompt by itself would not reveal text left over from
    // the bank.
    ASSERT_TRUE(term->WaitUntil([&] { return term->ScreenText() == square; }))
        << "visit " << visit << "\n"
        << term->ScreenText();
  }
  term->Send("G");
  ASSERT_TRUE(term->WaitFor("You leave the quillabyrne"));
  term->Send("k");
  EXPECT_EQ(term->WaitExit(), 0);
}

// Every end of a run after a change to the record in memory (a gold deposit moves Gold into
// BankGold) finds the change in player.dat.
TEST_F(MarketTest, EveryKindOfEndSavesTheRecord) {
  const struct {
    const char* Name;
    // Called while the caller is still in the bank; it only sets off the ending, and the loop
    // waits for the exit.
    std::function<void(PtyTerminal&)> End;
    int ExitCode;
  } ends[] = {
      {"SIGHUP", [](PtyTerminal& t) { t.Signal(SIGHUP); }, 0},
      {"SIGTERM", [](PtyTerminal& t) { t.Signal(SIGTERM); }, 0},
      {"Ctrl-C at the local console", [](PtyTerminal& t) { t.Send("\x03"); }, 255},
  };
  for (const auto& e : ends) {
    HostFixture fresh;
    PlayerRecord before = fresh.ReadPlayer(0);
    PtyTerminal t({InstallBinary(fresh.ProgramDir()), "1", fresh.HostDir()}, fresh.Root());
    ASSERT_TRUE(t.WaitFor("Shall you enter?")) << e.Name;
    t.Send("y");
    ASSERT_TRUE(t.WaitFor("<MORE>"));
    t.Send(" ");
    ASSERT_TRUE(t.WaitFor(kSquarePrompt));
    t.Send("u");
    ASSERT_TRUE(t.WaitFor("Can I help you")) << t.ScreenText();
    t.Send("d");
    ASSERT_TRUE(t.WaitFor("on't deposit anything")) << t.ScreenText();
    t.Send("g");
    ASSERT_TRUE(t.WaitFor("Well, answer him!"));
    t.Send("300\r");
    // The receipt has to be on the screen before the ending is sent, otherwise the signal could
    // overtake the deposit and there would be no change to save.
    ASSERT_TRUE(t.WaitFor("Thank you for your deposit of 300 gold pieces.")) << t.ScreenText();
    e.End(t);
    EXPECT_EQ(t.WaitExit(), e.ExitCode) << e.Name;
    const PlayerRecord after = fresh.ReadPlayer(0);
    // The deposit moves 300 from one field to the other and leaves their sum alone, so checking
    // both catches a record saved with half the change.
    EXPECT_EQ(after.Gold, before.Gold - 300) << e.Name;
    EXPECT_EQ(after.BankGold, before.BankGold + 300) << e.Name;
    EXPECT_FALSE(fresh.Exists("host/player.daX")) << e.Name;
    // Ctrl-C, with exit code 255, is the one ending here that must leave a log, and the log has to
    // carry the same code.
    if (e.ExitCode == 0) {
      EXPECT_FALSE(fresh.Exists("ERROR.LOG")) << e.Name;
    } else {
      const std::string log = fresh.ReadFile("ERROR.LOG");
      EXPECT_NE(log.find("\r\nProgram Termination\r\n255\r\n"), std::string::npos) << log;
    }
  }
}

}  // namespace
}  // namespace quill::testing
