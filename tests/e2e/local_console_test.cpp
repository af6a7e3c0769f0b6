// LOCAL mode, where the caller sits at the sysop's own keyboard and screen: the sysop's keys,
// the terminal's other keys, and the status line.
#include <signal.h>

#include "e2e_support.h"

namespace quill::testing {
namespace {

// Plays a caller at a local console by sending key bytes and signals to the program in a 25-row
// terminal, then checks what it drew and how it ended. Each test makes its own host directory,
// writes a control file where it needs other settings, and only then starts the terminal.
// WalkIntoTheSquare brings the run to the menu, from which a test goes on. Rows count from 0, so
// the bottom one is 24. Texts that must not appear are sought in the raw output, which also holds
// what has since left the screen.
constexpr int kStatusRow = 24;
constexpr const char* kEject = "The SYSOP has terminated the game and is returning you to the BBS!";

TEST(LocalConsoleTest, F9EjectsTheCaller) {
  HostFixture host;
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  WalkIntoTheSquare(term);
  // The stored record is changed during the run, so the check at the end depends on the write made
  // on ejection and not on the file as it was.
  SpoilTheRecordOnDisk(host);
  // The sequence a terminal sends for F9.
  term.Send("\x1b[20~");
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_NE(term.ScreenText().find(kEject), std::string::npos) << term.ScreenText();
  ExpectTheRecordSaved(host, "eject");
}

TEST(LocalConsoleTest, OtherTerminalKeysAreNoLetters) {
  struct Case {
    const char* Name;
    const char* ControlFile;
    // Parts of these sequences would mean something else if misread: the A in cursor up is the key
    // of April's shop, and 20~ is F9 until ;2 marks it as shifted.
    std::string Keys;  // typed at the square before U opens the bank
  } cases[] = {
      {"cursor up holds an A but opens no shop", "LOCAL\r\n", "\x1b[A"},
      {"F9 with the sysop's keys off", "LOCAL\r\nSYSOPKEYS OFF\r\n", "\x1b[20~"},
      {"a shifted F9 is no sysop key", "LOCAL\r\n", "\x1b[20;2~"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    host.WriteFile("host/node1.dat", c.ControlFile);
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    WalkIntoTheSquare(term);
    // Were the sequence's bytes keys, its Escape would already have left the square.
    term.Send(c.Keys);
    // The bank answers U only if the square is still waiting for a key.
    term.Send("u");
    EXPECT_TRUE(term.WaitFor("Can I help you sir?")) << c.Name << "\n" << term.ScreenText();
    EXPECT_EQ(term.RawOutput().find(kEject), std::string::npos) << c.Name;
    // SIGTERM ends the run from inside the bank with exit code 0, so no walk out is needed.
    term.Signal(SIGTERM);
    EXPECT_EQ(term.WaitExit(), 0) << c.Name;
  }
}

TEST(LocalConsoleTest, TheConsolesLocaleChoosesTheCharset) {
  struct Case {
    const char* Name;
    const char* Locale;
    const char* ControlFile;
    std::string Miles;  // Miles' name as it reaches the terminal
  } cases[] = {
      {"a UTF-8 locale", "LC_ALL=C.UTF-8", "LOCAL\r\n", "Miles \u2229\u2229cDonald"},
      {"the C locale", "LC_ALL=C", "LOCAL\r\n",
       "Miles \xEF\xEF"
       "cDonald"},
      {"a Latin-1 locale", "LC_ALL=de_DE.ISO-8859-1", "LOCAL\r\n",
       "Miles \xEF\xEF"
       "cDonald"},
      {"no locale at all", "LC_ALL", "LOCAL\r\n", "Miles \u2229\u2229cDonald"},
      {"CHARSET wins over the locale", "LC_ALL=C", "LOCAL\r\nCHARSET UTF8\r\n",
       "Miles \u2229\u2229cDonald"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    host.WriteFile("host/node1.dat", c.ControlFile);
    PtyOptions options;
    options.Env = {c.Locale};
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root(), 25, 80,
                     options);
    WalkIntoTheSquare(term);
    // The raw bytes are searched because the encoding sent is what differs between the cases.
    EXPECT_NE(term.RawOutput().find(c.Miles), std::string::npos) << c.Name;
    term.Signal(SIGTERM);
    EXPECT_EQ(term.WaitExit(), 0) << c.Name;
  }
}

TEST(LocalConsoleTest, ADropFileOfALocalCallerWithoutAModeGivesNoStatusLineAndNoSysopKeys) {
  // Synchronet writes comm type 0 and handle -1 for a door on standard input and output: the
  // terminal is the caller's, far from the sysop.
  HostFixture host;
  host.WriteFile(
      "host/DOOR32.SYS",
      "0\r\n-1\r\n115200\r\nSynchronet\r\n1\r\nRita Real\r\nRita\r\n100\r\n30\r\n1\r\n1\r\n");
  // HostDir() is joined to the name directly, so its value has to end in a separator.
  host.WriteFile("host/node1.dat", "DROPFILE " + host.HostDir() + "DOOR32.SYS\r\n");
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  WalkIntoTheSquare(term);
  EXPECT_EQ(term.Row(kStatusRow), "") << term.ScreenText();
  // The row is blank now; this shows that the status text was not drawn earlier either.
  EXPECT_EQ(term.RawOutput().find("The Quillabyrne - Node"), std::string::npos);
  term.Send("\x1b[20~");  // F9
  term.Send("\x1b[18~");  // F7
  term.Send("u");
  EXPECT_TRUE(term.WaitFor("Can I help you sir?")) << term.ScreenText();
  EXPECT_EQ(term.RawOutput().find(kEject), std::string::npos);
  term.Send("l");
  ASSERT_TRUE(term.WaitFor("MORE")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("What do you wish to do? [G]:")) << term.ScreenText();
  // Checked again after a visit to the bank and a redrawn square, where a late status line would
  // show.
  EXPECT_EQ(term.Row(kStatusRow), "") << term.ScreenText();
  term.Send("g");
  EXPECT_TRUE(term.WaitFor("You leave the quillabyrne")) << term.ScreenText();
  term.Send(" ");
  EXPECT_EQ(term.WaitExit(), 0);
}

// Escape is also the first byte of the function and cursor keys. Nothing follows it here until the
// farewell appears, so the program has to settle by itself that this one is a key.
TEST(LocalConsoleTest, ALoneEscapeIsAKey) {
  HostFixture host;
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  WalkIntoTheSquare(term);
  term.Send("\x1b");  // no shop's key: the square's default, leaving
  ASSERT_TRUE(term.WaitFor("You leave the quillabyrne")) << term.ScreenText();
  term.Send(" ");
  EXPECT_EQ(term.WaitExit(), 0);
}

TEST(LocalConsoleTest, TheStatusLineOnTheBottomRowOrNone) {
  {
    HostFixture host;
    host.WriteFile("host/node1.dat", "LOCAL\r\nNAME Sysop Sam\r\nTIMELIMIT 20\r\n");
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    WalkIntoTheSquare(term);
    // The name comes from NAME, the node from the argument 1 and the minutes from TIMELIMIT.
    EXPECT_EQ(term.Row(kStatusRow),
              " Sysop Sam                  The Quillabyrne - Node 1                20 min left")
        << term.ScreenText();
    EXPECT_EQ(term.ForegroundAt(kStatusRow, 1), 14);
    EXPECT_EQ(term.BackgroundAt(kStatusRow, 1), 1);
    EXPECT_EQ(term.BackgroundAt(kStatusRow - 1, 1), 0);
    term.Send("g");
    ASSERT_TRUE(term.WaitFor("<MORE>"));
    term.Send(" ");
    EXPECT_EQ(term.WaitExit(), 0);
    EXPECT_EQ(term.Row(kStatusRow), "");
  }
  {
    HostFixture host;
    host.WriteFile("host/node1.dat", "LOCAL\r\nSTATUSLINE OFF\r\n");
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    WalkIntoTheSquare(term);
    EXPECT_EQ(term.Row(kStatusRow), "");
    // Escape 7 saves the cursor. The literal is in two parts because 7 is a hex digit and would
    // join \x1b.
    EXPECT_EQ(term.RawOutput().find("\x1b"
                                    "7"),
              std::string::npos)
        << "nothing but the module's text";
    // This sequence limits scrolling to the first 24 rows, counted from 1, which would keep the
    // bottom row for a status line.
    EXPECT_EQ(term.RawOutput().find("\x1b[1;24r"), std::string::npos);
  }
}

}  // namespace
}  // namespace quill::testing
