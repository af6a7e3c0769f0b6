// Rahkar's pet shop and April's clothes shop through the real QUILLABY on an 80x25 terminal
// emulator: a purchase and a sale reach player.dat, and the list screens fit the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// Drives the installed program from its entrance through a shop and back out, checking the
// emulated screen on the way and the stored player record after the exit. A test first writes
// record 0, then calls Start, EnterMarket, its shop steps and LeaveMarket; the order matters
// because the program has to find the record when it starts and has to be gone before the record
// is read back. Step joins the stages by sending keys and waiting for the answer. The helpers
// share host_ and term_, and a second Start replaces the terminal.
class ItemShopsTest : public ::testing::Test {
 protected:
  // Starts the module for record 0 as it is now.
  void Start() {
    term_ = std::make_unique<PtyTerminal>(
        std::vector<std::string>{InstallBinary(host_.ProgramDir()), "1", host_.HostDir()},
        host_.Root());
    ASSERT_TRUE(term_->WaitFor("Shall you enter? [N]:")) << term_->ScreenText();
  }

  // Types the keys and waits until the screen shows the text.
  void Step(std::string_view keys, std::string_view text) {
    // ASSERT_TRUE in a void helper returns from that helper alone, so after a failed wait the
    // calling test carries on with its next line.
    term_->Send(keys);
    ASSERT_TRUE(term_->WaitFor(text)) << "after " << keys << ", waiting for " << text << ":\n"
                                      << term_->ScreenText();
  }

  // From the entrance to the square.
  void EnterMarket() {
    // The y has to be typed, since the prompt's default is N.
    Step("y", "to yourself.");
    Step(" ", "What do you wish to do? [G]:");
  }

  // From the square out of the program.
  void LeaveMarket() {
    Step("g", "You leave the quillabyrne, and return to the realm.");
    Step(" ", "This is version 1.1");
    // Waiting for the exit first means the file checks see what the finished run left behind.
    EXPECT_EQ(term_->WaitExit(), 0);
    EXPECT_FALSE(host_.Exists("host/player.daX"));
    EXPECT_FALSE(host_.Exists("ERROR.LOG"));
  }

  // The fixed seed lets a test call SamplePlayer(11) again for the values the record had before
  // the run. Sex is 0 for the male caller and 5 for the female one in these tests.
  PlayerRecord Caller(int32_t gold, uint8_t sex) {
    PlayerRecord player = SamplePlayer(11);
    player.Gold = gold;
    player.Sex = sex;
    return player;
  }

  // Declared before term_ and so destroyed after it: the terminal runs in this fixture's
  // directories.
  HostFixture host_;
  std::unique_ptr<PtyTerminal> term_;
};

// Gold equals the price, so 200 - 200 leaves 0; a check that demanded more than the price would
// refuse here.
TEST_F(ItemShopsTest, BuyingAnAnimalWithExactlyItsPriceReachesPlayerDat) {
  host_.WritePlayer(0, Caller(200, 0));
  Start();
  EnterMarket();
  Step("r", "This fruit sounds like he was hit in the groin one too many times, you think");
  Step(" ", "(K)ick Rahkar and run");
  Step("b", "What do you wish to buy? [0 = Nothing]:");
  Step("a", "Buy the Angry Hampster? [N]:");
  EXPECT_EQ(term_->Row(4), "\"Good choice! I'll sell you that Angry Hampster for 200\"");
  EXPECT_EQ(term_->ForegroundAt(4, 1), 3);   // the speech
  // Columns count from 0: the opening quote and the 32 characters up to the animal's name come
  // first, so the name starts at 33.
  EXPECT_EQ(term_->ForegroundAt(4, 33), 5);  // the animal
  EXPECT_EQ(term_->Row(7), "You have 200 gold.");
  EXPECT_EQ(term_->ForegroundAt(7, 9), 14);  // the gold
  Step("y", "\"Thank you! I know you'll be so happy with your new Angry Hampster\"");
  // The typed y is echoed as a capital after the prompt.
  EXPECT_EQ(term_->Row(8), "Buy the Angry Hampster? [N]: Y");
  Step(" ", "(K)ick Rahkar and run");
  Step("k", "funny noise he made.");
  Step(" ", "What do you wish to do? [G]:");
  LeaveMarket();

  const PlayerRecord after = host_.ReadPlayer(0);
  EXPECT_EQ(after.Gold, 0);
  EXPECT_EQ(after.WeaponNumber, 1);
  EXPECT_EQ(after.WeaponName, "Angry Hampster");
  EXPECT_EQ(after.Strength, SamplePlayer(11).Strength + 5);
}

// The sale adds the offer to the gold in hand, 1000 + 2000000 = 2001000, and takes 225 off
// Defense, from 300 to 75.
TEST_F(ItemShopsTest, SellingAnOutfitReachesPlayerDat) {
  PlayerRecord caller = Caller(1000, 5);
  caller.ArmorNumber = 11;
  caller.ArmorName = "Catwoman Costume";
  caller.Defense = 300;
  host_.WritePlayer(0, caller);
  Start();
  EnterMarket();
  Step("a", "hot that you are willing to become a lesbian for her.");
  Step(" ", "(L)eave the shop");
  Step("s", "Sell your Catwoman Costume? [N]:");
  EXPECT_EQ(term_->Row(1), "April's Clothes Shop");
  EXPECT_EQ(term_->Row(4), "\"I'll buy your Catwoman Costume for 2000000\"");
  EXPECT_EQ(term_->ForegroundAt(4, 1), 13);   // the speech
  EXPECT_EQ(term_->ForegroundAt(4, 15), 12);  // the outfit
  EXPECT_EQ(term_->ForegroundAt(4, 36), 12);  // the amount
  Step("y", "\"Thank you! And here's your money.\"");
  Step(" ", "(L)eave the shop");
  Step("l", "You quickly hurry out of the store before April realizes what you're thinking.");
  Step(" ", "What do you wish to do? [G]:");
  LeaveMarket();

  const PlayerRecord after = host_.ReadPlayer(0);
  EXPECT_EQ(after.Gold, 2001000);
  EXPECT_EQ(after.ArmorNumber, 0);
  EXPECT_EQ(after.ArmorName, "YOU'RE NAKED!!!!");
  EXPECT_EQ(after.Defense, 75);
}

// When the list asks which row, the shop head is still on the first rows and every list line
// below it: nothing has scrolled off the top.
TEST_F(ItemShopsTest, TheListScreensFitAnEightyByTwentyFiveTerminal) {
  // Open is the key typed at the square, GreetingEnd the text awaited before the space that leads
  // to the menu. Of the expected list lines, DLine alone differs between the two clothes shop
  // cases, which shows that the list follows the caller's Sex.
  struct {
    const char* Name;
    uint8_t Sex;
    std::string_view Open, GreetingEnd, MenuItem, Leave, Leaving;
    std::string_view Title, First, DLine, Last;
    // Column of the G in "Green Dragon" on row 20. The item's name starts at 5, so "The " leads to
    // 9 and "Woven " to 11.
    int DragonColumn;
  } cases[] = {
      {"pet shop", 0, "r", "to yourself.", "(K)ick Rahkar and run", "k", "funny noise he made.",
       "Rahkar's Pet Shop", "  A. Angry Hampster.........................200",
       "  D. Doberman............................10,000",
       "  O. The Green Dragon...............400,000,000", 9},
      {"clothes shop, male", 0, "a", "understand you.", "(L)eave the shop", "l",
       "realizes what you're thinking.", "April's Clothes Shop",
       "  A. Swimsuit...............................200",
       "  D. Tuxedo..............................10,000",
       "  O. Woven Green Dragon Scales......400,000,000", 11},
      {"clothes shop, female", 5, "a", "thinking.", "(L)eave the shop", "l",
       "realizes what you're thinking.", "April's Clothes Shop",
       "  A. Swimsuit...............................200",
       "  D. Ball Gown...........................10,000",
       "  O. Woven Green Dragon Scales......400,000,000", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    host_.WritePlayer(0, Caller(1000, c.Sex));
    Start();
    EnterMarket();
    Step(c.Open, c.GreetingEnd);
    Step(" ", c.MenuItem);
    Step("b", "What do you wish to buy? [0 = Nothing]:");
    // Scrolling by one row would put the title on row 0. The list has one row a letter: A on 6, D
    // on 6 + 3 = 9, O on 6 + 14 = 20.
    EXPECT_EQ(term_->Row(0), "");
    EXPECT_EQ(term_->Row(1), c.Title);
    EXPECT_EQ(term_->Row(2), "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    EXPECT_EQ(term_->Row(6), c.First);
    EXPECT_EQ(term_->Row(9), c.DLine);
    EXPECT_EQ(term_->Row(20), c.Last);
    EXPECT_EQ(term_->Row(22), "What do you wish to buy? [0 = Nothing]:");
    EXPECT_EQ(term_->Row(23), "");
    EXPECT_EQ(term_->ForegroundAt(6, 2), 4);                 // the letter
    EXPECT_EQ(term_->ForegroundAt(6, 5), 2);                 // the name
    EXPECT_EQ(term_->ForegroundAt(6, 44), 5);                // the price
    EXPECT_EQ(term_->ForegroundAt(20, c.DragonColumn), 10);  // "Green Dragon"
    // Two columns back is the last letter of the word before; the column between is a blank and
    // shows no colour.
    EXPECT_EQ(term_->ForegroundAt(20, c.DragonColumn - 2), 2);
    // Choosing nothing returns to the shop's menu, so the run can end normally before the next
    // case's Start replaces term_.
    Step("0", c.MenuItem);
    Step(c.Leave, c.Leaving);
    Step(" ", "What do you wish to do? [G]:");
    LeaveMarket();
  }
}

}  // namespace
}  // namespace quill::testing
