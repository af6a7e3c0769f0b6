// The bank through the real QUILLABY on a terminal emulator: what the caller sees, and what
// bank.dat and player.dat hold afterwards.
#include <gtest/gtest.h>

#include <string>

#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// Rows of the bank's screens (the screen is cleared, then a blank line, the title, the rule).
constexpr int kTitleRow = 1;
constexpr int kRuleRow = 2;
constexpr int kFirstTextRow = 4;
constexpr int kMainPromptRow = 13;
constexpr int kKindPromptRow = 17;
constexpr int kAmountPromptRow = 9;
constexpr int kClerkRow = 11;  // after the typed amount's line and a blank line

// Gives each test files with known amounts, then drives the program key by key. Keys are sent
// after a wait for text of the screen that takes them, so that none is typed ahead to an earlier
// one.
class BankTerminalTest : public ::testing::Test {
 protected:
  // The record is read first and only four fields are changed, so the rest stays as the host
  // fixture made it.
  void SetUp() override {
    PlayerRecord player = host_.ReadPlayer(0);
    player.HitPoints = 40;
    player.ForestFights = 10;
    player.Gold = 1000;
    player.BankGold = 0;
    host_.WritePlayer(0, player);
    // In a bank record the first number is the forest fights held and the third the hit points:
    // ten fights in and 60 points out turn {5, 0, 100} into {15, 0, 40}. The second record takes
    // part in no transaction and must come back unchanged.
    host_.WriteBankRecords({{5, 0, 100}, {7, 8, 9}});
  }

  // Starts the module and walks into the bank's main screen.
  void EnterBank() {
    term_ = std::make_unique<PtyTerminal>(
        std::vector<std::string>{InstallBinary(host_.ProgramDir()), "1", host_.HostDir()},
        host_.Root());
    ASSERT_TRUE(term_->WaitFor("Shall you enter? [N]:")) << term_->ScreenText();
    term_->Send("y");
    ASSERT_TRUE(term_->WaitFor("<MORE>")) << term_->ScreenText();
    term_->Send(" ");
    ASSERT_TRUE(term_->WaitFor("What do you wish to do? [G]:")) << term_->ScreenText();
    term_->Send("u");
    ASSERT_TRUE(WaitForMainScreen());
  }

  // An ASSERT can only stand in a function that returns void, so this one reports a missing screen
  // with EXPECT and returns the result for the caller's own ASSERT to stop on.
  bool WaitForMainScreen() {
    // The question is the same on several screens and the default tells them apart: [G] at the
    // square, [L] on the bank's main screen, [D] at the choice of kind.
    const bool shown = term_->WaitFor("What do you wish to do? [L]:");
    EXPECT_TRUE(shown) << term_->ScreenText();
    return shown;
  }

  // One transaction from the main screen: the menu key, the kind key, the typed amount. Returns
  // with the clerk's line on the screen and MORE waiting.
  void Transact(const std::string& menu, const std::string& kind, const std::string& amount,
                const std::string& clerk_line) {
    term_->Send(menu);
    ASSERT_TRUE(term_->WaitFor("(D)on't")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitFor("What do you wish to do? [D]:")) << term_->ScreenText();
    term_->Send(kind);
    ASSERT_TRUE(term_->WaitFor("Well, answer him!  [1 = All]>")) << term_->ScreenText();
    // The menus act on a single key, but the amount is a typed line and needs the carriage return
    // to end it.
    term_->Send(amount + "\r");
    ASSERT_TRUE(term_->WaitFor("<MORE>")) << term_->ScreenText();
    // Refusals are printed on this row too, so the same helper serves both tests.
    EXPECT_EQ(term_->Row(kClerkRow), clerk_line) << term_->ScreenText();
  }

  HostFixture host_;
  std::unique_ptr<PtyTerminal> term_;
};

TEST_F(BankTerminalTest, ADepositAndAWithdrawalReachBothFiles) {
  EnterBank();
  EXPECT_EQ(term_->Row(kTitleRow), " United Ashen Wyrm Bank");
  EXPECT_EQ(term_->ForegroundAt(kTitleRow, 1), 15);   // "United"
  EXPECT_EQ(term_->ForegroundAt(kTitleRow, 8), 4);    // "Ashen Wyrm"
  EXPECT_EQ(term_->ForegroundAt(kTitleRow, 19), 15);  // "Bank"
  EXPECT_EQ(term_->ForegroundAt(kRuleRow, 0), 9);
  EXPECT_EQ(term_->Row(kFirstTextRow), " A polite clerk approaches.  \"Can I help you sir?\"");
  EXPECT_EQ(term_->ForegroundAt(kFirstTextRow, 1), 2);
  EXPECT_EQ(term_->ForegroundAt(kFirstTextRow, 30), 3);  // the clerk's words
  EXPECT_EQ(term_->Row(7), "      (D)eposit");
  EXPECT_EQ(term_->ForegroundAt(7, 7), 4);  // the key's letter
  EXPECT_EQ(term_->Row(9), "      (W)ithdrawl");
  EXPECT_EQ(term_->Row(11), "      (L)eave the bank");
  EXPECT_EQ(term_->Row(kMainPromptRow), "What do you wish to do? [L]:");
  EXPECT_EQ(term_->ForegroundAt(kMainPromptRow, 25), 5);  // the default's letter

  // The 1 means all, not one: the player holds 10 forest fights, so 10 move and the clerk's line
  // names 10.
  Transact("d", "f", "1", "\"Thank you for your deposit of 10 forest fights.\"");
  EXPECT_EQ(term_->Row(kFirstTextRow), "\"You have 10 forest fights left?\"");
  EXPECT_EQ(term_->ForegroundAt(kFirstTextRow, 10), 9);  // the amount held
  EXPECT_EQ(term_->Row(kAmountPromptRow), "Well, answer him!  [1 = All]>  1");
  EXPECT_EQ(term_->ForegroundAt(kAmountPromptRow, 31), 15);  // the typed answer
  EXPECT_EQ(term_->ForegroundAt(kClerkRow, 0), 2);
  EXPECT_EQ(term_->ForegroundAt(kClerkRow, 1), 3);
  EXPECT_EQ(term_->ForegroundAt(kClerkRow, 31), 5);  // the amount moved
  EXPECT_EQ(term_->ForegroundAt(kClerkRow, 34), 3);
  term_->Send(" ");
  ASSERT_TRUE(WaitForMainScreen());

  // This withdrawal is spelled out instead of going through Transact, because the rows of the kind
  // screen have to be read before the amount screen replaces them. The capital W does what the
  // small w does in the other test.
  term_->Send("W");
  ASSERT_TRUE(term_->WaitFor("(D)on't withdrawl anything")) << term_->ScreenText();
  EXPECT_EQ(term_->Row(kFirstTextRow), "\"And what would you like to withdrawl?\"");
  EXPECT_EQ(term_->Row(kKindPromptRow), "What do you wish to do? [D]:");
  term_->Send("h");
  ASSERT_TRUE(term_->WaitFor("Well, answer him!")) << term_->ScreenText();
  EXPECT_EQ(term_->Row(kFirstTextRow), "\"You have 100 hit points in the bank?\"");
  term_->Send("60\r");
  ASSERT_TRUE(term_->WaitFor("<MORE>")) << term_->ScreenText();
  EXPECT_EQ(term_->Row(kClerkRow), "\"Here you are, 60 hit points.\"");
  term_->Send(" ");
  ASSERT_TRUE(WaitForMainScreen());

  Transact("d", "g", "250", "\"Thank you for your deposit of 250 gold pieces.\"");
  term_->Send(" ");
  ASSERT_TRUE(WaitForMainScreen());

  term_->Send("l");
  ASSERT_TRUE(term_->WaitFor("<MORE>")) << term_->ScreenText();
  EXPECT_EQ(term_->Row(1), "You leave the bank. Saving bank data.");
  EXPECT_EQ(term_->ForegroundAt(1, 0), 2);
  term_->Send(" ");
  ASSERT_TRUE(term_->WaitFor("Which will you go to?")) << term_->ScreenText();

  // bank.dat is written on leaving, before the run ends.
  EXPECT_EQ(host_.ReadBankRecord(0), (BankRecord{15, 0, 40}));
  EXPECT_EQ(host_.ReadBankRecord(1), (BankRecord{7, 8, 9}));
  EXPECT_FALSE(host_.Exists("program/bank.daX"));

  term_->Send("g");
  ASSERT_TRUE(term_->WaitFor("<MORE>")) << term_->ScreenText();
  term_->Send(" ");
  // The player record is saved as the run ends, so player.dat is read only after the exit.
  EXPECT_EQ(term_->WaitExit(), 0);
  const PlayerRecord player = host_.ReadPlayer(0);
  EXPECT_EQ(player.HitPoints, 100);
  EXPECT_EQ(player.ForestFights, 0);
  EXPECT_EQ(player.Gold, 750);
  // Banked gold is a field of the player record; the bank record's numbers do not change for the
  // 250 deposited.
  EXPECT_EQ(player.BankGold, 250);
  EXPECT_EQ(host_.ReadBankRecord(0), (BankRecord{15, 0, 40}));
  EXPECT_FALSE(host_.Exists("host/player.daX"));
  EXPECT_FALSE(host_.Exists("ERROR.LOG"));
}

// Each amount is one more than there is to give: 41 hit points of the 40 held, 6 forest fights of
// the 5 in the bank. That pins the limit itself, and the amounts on disk must still be those of
// SetUp after a normal leave.
TEST_F(BankTerminalTest, RefusalsMoveNothing) {
  EnterBank();
  Transact("d", "h", "41", "\"You don't have that many hit points.\"");
  term_->Send(" ");
  ASSERT_TRUE(WaitForMainScreen());
  Transact("w", "f", "6", "\"You don't have that many forest fights in the bank.\"");
  term_->Send(" ");
  ASSERT_TRUE(WaitForMainScreen());
  term_->Send("l");
  ASSERT_TRUE(term_->WaitFor("Saving bank data.")) << term_->ScreenText();
  term_->Send(" ");
  ASSERT_TRUE(term_->WaitFor("Which will you go to?")) << term_->ScreenText();
  term_->Send("g");
  ASSERT_TRUE(term_->WaitFor("<MORE>")) << term_->ScreenText();
  term_->Send(" ");
  EXPECT_EQ(term_->WaitExit(), 0);
  EXPECT_EQ(host_.ReadBankRecord(0), (BankRecord{5, 0, 100}));
  EXPECT_EQ(host_.ReadPlayer(0).HitPoints, 40);
  EXPECT_EQ(host_.ReadPlayer(0).ForestFights, 10);
}

}  // namespace
}  // namespace quill::testing
