// The real QUILLABY on a terminal emulator: a meal at the restaurant and a kid at the rare items
// shop, with player.dat and lognow.txt read afterwards.
#include <gtest/gtest.h>

#include <string>

#include "testing/host_fixture.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// The row that starts with the text, or -1.
int RowStartingWith(PtyTerminal& term, std::string_view text) {
  for (int row = 0; row < 25; ++row) {
    if (term.Row(row).starts_with(text)) return row;
  }
  return -1;
}

// Sends one key once the screen shows the text.
void SendWhenShown(PtyTerminal& term, std::string_view text, std::string_view key) {
  // If the text never shows, the ASSERT returns from this helper before the key is sent, and the
  // failure carries the screen as it stood.
  ASSERT_TRUE(term.WaitFor(text)) << "waiting for " << text << "\n" << term.ScreenText();
  term.Send(key);
}

void EnterTheMarket(PtyTerminal& term) {
  SendWhenShown(term, "Shall you enter? [N]:", "y");
  SendWhenShown(term, "<MORE>", " ");
}

// Needs the shop's menu to be next on the screen, so the caller answers the purchase's own MORE
// first. The l leaves the shop and the g the square, each with a MORE to answer.
void LeaveTheShopAndTheMarket(PtyTerminal& term) {
  SendWhenShown(term, "What do you wish to do? [L]:", "l");
  SendWhenShown(term, "<MORE>", " ");
  SendWhenShown(term, "What do you wish to do? [G]:", "g");
  SendWhenShown(term, "<MORE>", " ");
  ASSERT_TRUE(term.WaitFor("This is version 1.1")) << term.ScreenText();
}

TEST(CounterShopsEndToEnd, ACheeseburgerWithFriesAtLevelTwo) {
  HostFixture host;
  PlayerRecord player = SamplePlayer(1);
  player.Level = 2;
  player.Gold = 1000;
  host.WritePlayer(0, player);
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  EnterTheMarket(term);
  SendWhenShown(term, "What do you wish to do? [G]:", "e");
  SendWhenShown(term, "<MORE>", " ");
  SendWhenShown(term, "What do you wish to do? [L]:", "b");
  ASSERT_TRUE(term.WaitFor("What do you wish to buy? [0 = Nothing]:")) << term.ScreenText();

  // Miles' name carries the byte 239 twice, which the terminal shows as U+2229.
  EXPECT_EQ(term.Row(1),
            "Miles \xE2\x88\xA9\xE2\x88\xA9"
            "cDonald's Restaurant");
  // The name above has to stay in two literals: c is a hex digit, and directly after \xA9 it would
  // be read as part of that escape. Columns count screen cells, so each U+2229 takes one though it
  // is three bytes, and column 15 is the apostrophe.
  EXPECT_EQ(term.ForegroundAt(1, 0), 14);
  EXPECT_EQ(term.ForegroundAt(1, 15), 15);
  EXPECT_EQ(term.Row(4), "\"Ok, sir. What would you like?\"");
  EXPECT_EQ(term.ForegroundAt(4, 1), 15);
  EXPECT_EQ(term.Row(7), "  A. Hamburger............................40");
  EXPECT_EQ(term.Row(8), "  B. Cheeseburger.........................400");
  EXPECT_EQ(term.Row(11), "  E. Fries................................20");
  EXPECT_EQ(term.ForegroundAt(8, 2), 4);   // the letter
  EXPECT_EQ(term.ForegroundAt(8, 5), 2);   // the dish
  EXPECT_EQ(term.ForegroundAt(8, 42), 5);  // the price

  term.Send("b");
  SendWhenShown(term, "Fries? [N]:", "y");
  SendWhenShown(term, "Buy the food? [N]:", "y");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
  // The receipt is found by its text and the rows after it are counted from there. The result must
  // be checked against -1 first, or the offsets would point at unrelated rows.
  const int charge = RowStartingWith(term, "\"That'll be $");
  ASSERT_NE(charge, -1) << term.ScreenText();
  // The fries add 50 to the cheeseburger's 400 here, not the 20 of the menu's own fries line; 1000
  // less 450 leaves the 550 expected below.
  EXPECT_EQ(term.Row(charge), "\"That'll be $450 please.\"");
  EXPECT_EQ(term.ForegroundAt(charge, 1), 15);
  EXPECT_EQ(term.ForegroundAt(charge, 13), 5);
  EXPECT_EQ(term.Row(charge + 2), "You have 1000 gold.");
  EXPECT_EQ(term.ForegroundAt(charge + 2, 9), 14);
  EXPECT_EQ(term.Row(charge + 3), "Buy the food? [N]: Y");
  EXPECT_EQ(term.Row(charge + 5), "\"Thank you! Come again!\"");
  EXPECT_EQ(term.Row(charge + 7), "You eat the food and:");
  EXPECT_EQ(term.Row(charge + 8), "Your max hit points goes up by one!");
  EXPECT_EQ(term.Row(charge + 9), "And your experience goes up by 10!");
  term.Send(" ");
  LeaveTheShopAndTheMarket(term);
  EXPECT_EQ(term.WaitExit(), 0);

  PlayerRecord expected = player;
  expected.Gold = 550;
  expected.MaxHitPoints += 1;
  expected.Experience += 10;
  // The whole encoded record is compared, so a change to a field the meal should not touch fails
  // as well.
  EXPECT_EQ(host.ReadPlayer(0).Raw, EncodePlayerRecord(expected));
  EXPECT_EQ(host.ReadFile("host/lognow.txt"), "");
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

TEST(CounterShopsEndToEnd, AKidNamedFromTheListAndAnnouncedInTheNews) {
  HostFixture host;
  PlayerRecord player = SamplePlayer(1);
  player.Level = 1;
  // Exactly the price, so the purchase must be allowed with nothing to spare and leave 0.
  player.Gold = 2000;
  host.WritePlayer(0, player);
  host.WriteNodeInfo(0, "Grimwald");
  // With 1 on the first line the kid has to come out as Pip; the name after it must not be picked.
  host.WriteFile("program/names.txt", "1\r\n`#Pip\r\nNever\r\n");
  const std::string earlier = "  `2The inn burned down.\r\n";
  host.WriteFile("host/lognow.txt", earlier);

  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  EnterTheMarket(term);
  SendWhenShown(term, "What do you wish to do? [G]:", "c");
  SendWhenShown(term, "<MORE>", " ");
  SendWhenShown(term, "What do you wish to do? [L]:", "b");
  SendWhenShown(term, "What do you wish to buy? [0 = Nothing]:", "c");
  SendWhenShown(term, "Buy the Kid? [N]:", "y");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();

  EXPECT_EQ(term.Row(1), "Carl's World of the Unknown");
  EXPECT_EQ(term.ForegroundAt(1, 0), 6);
  EXPECT_EQ(term.Row(4), "\"That'll be $2000 please.\"");
  EXPECT_EQ(term.ForegroundAt(4, 1), 4);
  EXPECT_EQ(term.ForegroundAt(4, 13), 10);
  EXPECT_EQ(term.Row(6), "You have 2000 gold.");
  EXPECT_EQ(term.Row(7), "Buy the Kid? [N]: Y");
  EXPECT_EQ(term.Row(9), "\"Thank you! Please come back again!\"");
  EXPECT_EQ(term.Row(11), "\"This kid's name is Pip.\"");
  EXPECT_EQ(term.ForegroundAt(11, 1), 4);
  EXPECT_EQ(term.ForegroundAt(11, 20), 13);  // the name's own colour code
  // The full stop is back in colour 4: the name's own colour must not run on into the text after
  // it.
  EXPECT_EQ(term.ForegroundAt(11, 23), 4);
  term.Send(" ");
  LeaveTheShopAndTheMarket(term);
  EXPECT_EQ(term.WaitExit(), 0);

  PlayerRecord expected = player;
  expected.Gold = 0;
  expected.Kids = 1;
  EXPECT_EQ(host.ReadPlayer(0).Raw, EncodePlayerRecord(expected));
  // The news keeps the colour codes as written. The code for 11 stands before the name and the
  // name's own code for 13 follows at once, so Pip shows in 13. The earlier line must still stand
  // first, since the sale is added at the end.
  EXPECT_EQ(host.ReadFile("host/lognow.txt"),
            earlier +
                "  `5Grimwald`2 bought a kid named `!`#Pip`2 from `6Carl.\r\n"
                "`.                                `2-`0=`2-`0=`2-`0=`2-\r\n");
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

}  // namespace
}  // namespace quill::testing
