// The real program with the caller on a loopback TCP connection, as a BBS hands over a telnet
// socket: the caller's side through a telnet client of the tests' own, the sysop's through the
// program's terminal.
#include <signal.h>

#include <memory>

#include "e2e_support.h"
#include "telnet_client.h"

namespace quill::testing {
namespace {

constexpr const char* kCarrierDropped = "Carrier Dropped, returning to BBS.";
constexpr int kRows = 25;
constexpr int kStatusRow = kRows - 1;

// The sysop's function keys as xterm sends them.
constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kF10 = "\x1b[21~";

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A DOOR32.SYS as the tests' BBS writes it: telnet on the program's descriptor, Rita, 30
// minutes, ANSI, node 7.
std::string Door32Sys(std::string_view emulation = "1", std::string_view minutes = "30") {
  return "2\r\n{fd}\r\n115200\r\nTest BBS\r\n1\r\nRita Real\r\nRita\r\n100\r\n" +
         std::string(minutes) + "\r\n" + std::string(emulation) + "\r\n7\r\n";
}

// One run: the host directory, the caller's connection and the program on the sysop's terminal.
// "{fd}" in the control file and host/DOOR32.SYS stands for the descriptor the program gets the
// connection on.
class SocketDoor {
 public:
  explicit SocketDoor(HostFixture& host, std::string control = "SOCKET {fd}\r\nCHARSET UTF8\r\n",
                      std::string door32_sys = Door32Sys(), bool utf8_caller = true) {
    const auto [client, door] = LoopbackConnection();
    host.WriteFile("host/node1.dat", Replace(control, "{fd}", std::to_string(door)));
    host.WriteFile("host/DOOR32.SYS", Replace(door32_sys, "{fd}", std::to_string(door)));
    PtyOptions options;
    options.InheritFds = {door};
    Sysop = std::make_unique<PtyTerminal>(
        std::vector<std::string>{InstallBinary(host.ProgramDir()), "1", host.HostDir()},
        host.Root(), kRows, 80, options);
    ::close(door);  // the program's copy is the only one: its close ends the connection
    Caller = std::make_unique<TelnetClient>(client, utf8_caller);
  }

  void WalkIntoTheSquare() {
    ASSERT_TRUE(Caller->WaitFor("Shall you enter? [N]:")) << Caller->ScreenText();
    Caller->Send("y");
    ASSERT_TRUE(Caller->WaitFor("<MORE>")) << Caller->ScreenText();
    Caller->Send(" ");
    ASSERT_TRUE(Caller->WaitFor("What do you wish to do? [G]:")) << Caller->ScreenText();
  }

  // From the square to the bank's amount prompt for a gold deposit.
  void WalkToTheDepositAmount() {
    Caller->Send("u");
    ASSERT_TRUE(Caller->WaitFor("What do you wish to do? [L]:")) << Caller->ScreenText();
    Caller->Send("d");
    ASSERT_TRUE(Caller->WaitFor("What do you wish to do? [D]:")) << Caller->ScreenText();
    Caller->Send("g");
    ASSERT_TRUE(Caller->WaitFor("Well, answer him!  [1 = All]>")) << Caller->ScreenText();
  }

  std::unique_ptr<PtyTerminal> Sysop;
  std::unique_ptr<TelnetClient> Caller;
};

TEST(SocketTest, ACallerPlaysADepositOverTelnet) {
  HostFixture host;
  SocketDoor door(host);
  door.WalkIntoTheSquare();
  TelnetClient& caller = *door.Caller;

  // The door's offers come first, each once, and nothing answers the client's answers.
  const std::string offers = caller.Commands();
  // WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY.
  for (const std::string& offer :
       {std::string("\xff\xfb\x01", 3), std::string("\xff\xfb\x03", 3),
        std::string("\xff\xfb\x00", 3), std::string("\xff\xfd\x00", 3)}) {
    EXPECT_NE(offers.find(offer), std::string::npos) << "offer missing";
    EXPECT_EQ(offers.find(offer), offers.rfind(offer)) << "offer repeated";
  }
  EXPECT_EQ(caller.Wire().substr(0, 3), "\xff\xfb\x01");

  EXPECT_EQ(caller.Row(1), "The Ashen Wyrm Quillabyrne");
  EXPECT_EQ(caller.ForegroundAt(1, 0), 15);
  EXPECT_EQ(caller.ForegroundAt(1, 4), 4);
  EXPECT_EQ(caller.Row(kStatusRow), "") << "the caller never sees the status line";
  EXPECT_EQ(caller.Data().find("Node 1"), std::string::npos);

  // The sysop sees the caller's screen, and the status line below it.
  ASSERT_TRUE(door.Sysop->WaitFor("What do you wish to do? [G]:")) << door.Sysop->ScreenText();
  EXPECT_EQ(door.Sysop->Row(1), "The Ashen Wyrm Quillabyrne");
  EXPECT_EQ(door.Sysop->ForegroundAt(1, 4), 4);
  EXPECT_NE(door.Sysop->Row(kStatusRow).find("The Quillabyrne - Node 1"), std::string::npos)
      << door.Sysop->ScreenText();

  door.WalkToTheDepositAmount();
  // A typed byte 255 is echoed as IAC IAC, erased again, and the Enter is CR NUL.
  caller.Send("2\xff\xff");
  ASSERT_TRUE(caller.WaitForData("2\xff")) << caller.ScreenText();
  caller.Send("\b50");
  caller.Enter();
  ASSERT_TRUE(caller.WaitFor("Thank you for your deposit of 250 gold pieces."))
      << caller.ScreenText();
  EXPECT_NE(caller.Wire().find("2\xff\xff\b \b"
                               "50\r\n"),
            std::string::npos);
  EXPECT_NE(caller.ScreenText().find("Well, answer him!  [1 = All]>  250"), std::string::npos);
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitFor("What do you wish to do? [L]:")) << caller.ScreenText();
  caller.Send("l");
  ASSERT_TRUE(caller.WaitFor("You leave the bank.")) << caller.ScreenText();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitFor("What do you wish to do? [G]:")) << caller.ScreenText();
  caller.Send("g");
  ASSERT_TRUE(caller.WaitFor("<MORE>")) << caller.ScreenText();
  caller.Send(" ");
  EXPECT_TRUE(caller.WaitForClose()) << "the door closes the connection at the end";
  EXPECT_NE(caller.ScreenText().find("This is version 1.1"), std::string::npos);
  EXPECT_EQ(door.Sysop->WaitExit(), 0);
  EXPECT_EQ(host.ReadPlayer(0).Gold, 750);
  EXPECT_EQ(host.ReadPlayer(0).BankGold, 250);
  EXPECT_EQ(door.Sysop->Row(kStatusRow), "") << "the status line is given back";
  EXPECT_TRUE(SameTerminalModes(door.Sysop->CurrentTermios(), door.Sysop->TermiosAtStart()));
}

TEST(SocketTest, DroppedLinesAtAMenuAndInANumberEndTheRunAndSave) {
  enum Trigger { kClose, kReset, kHangUpSignal, kTermSignal };
  struct Case {
    const char* Name;
    Trigger Cause;
    bool InNumber;
  } cases[] = {
      {"caller closes at a menu", kClose, false},  {"connection reset at a menu", kReset, false},
      {"SIGHUP at a menu", kHangUpSignal, false},  {"SIGTERM at a menu", kTermSignal, false},
      {"caller closes in a number", kClose, true}, {"connection reset in a number", kReset, true},
      {"SIGHUP in a number", kHangUpSignal, true}, {"SIGTERM in a number", kTermSignal, true},
  };
  for (const Case& c : cases) {
    HostFixture host;
    SocketDoor door(host);
    door.WalkIntoTheSquare();
    if (c.InNumber) {
      door.WalkToTheDepositAmount();
      door.Caller->Send("12");
      ASSERT_TRUE(door.Caller->WaitFor("[1 = All]>  12")) << c.Name;
    }
    SpoilTheRecordOnDisk(host);
    switch (c.Cause) {
      case kClose:
        door.Caller->Close();
        break;
      case kReset:
        door.Caller->Close(/*reset=*/true);
        break;
      case kHangUpSignal:
        door.Sysop->Signal(SIGHUP);
        break;
      case kTermSignal:
        door.Sysop->Signal(SIGTERM);
        break;
    }
    EXPECT_EQ(door.Sysop->WaitExit(), 0) << c.Name;
    ASSERT_TRUE(door.Sysop->WaitFor(kCarrierDropped)) << c.Name << "\n" << door.Sysop->ScreenText();
    ExpectTheRecordSaved(host, c.Name);
    EXPECT_TRUE(SameTerminalModes(door.Sysop->CurrentTermios(), door.Sysop->TermiosAtStart()))
        << c.Name;
  }
}

TEST(SocketTest, TheTimeLimitWarnsThenEnds) {
  // DOOR.SYS gives the seconds left on line 18.
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[3] = "1";
  lines[9] = "Rita Real";
  lines[17] = "3";  // seconds
  lines[19] = "GR";
  lines[35] = "Rita";
  std::string door_sys;
  for (const std::string& line : lines) door_sys += line + "\r\n";
  HostFixture host;
  host.WriteFile("host/DOOR.SYS", door_sys);
  SocketDoor door(host,
                  "SOCKET {fd}\r\nCHARSET UTF8\r\nDROPFILE " + host.HostDir() + "door.sys\r\n");
  ASSERT_TRUE(door.Caller->WaitFor("(*** 1 minute left in this door ***)"))
      << door.Caller->ScreenText();
  ASSERT_TRUE(door.Caller->WaitFor("(*** Time limit exceeded ***)")) << door.Caller->ScreenText();
  EXPECT_TRUE(door.Caller->WaitForClose());
  EXPECT_EQ(door.Sysop->WaitExit(), 0);
  EXPECT_TRUE(door.Caller->Data().ends_with("(*** Time limit exceeded ***)\r\n\r\n"));
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

TEST(SocketTest, InactivityWarnsThenEnds) {
  HostFixture host;
  SocketDoor door(host, "SOCKET {fd}\r\nCHARSET UTF8\r\nINACTIVITY 2\r\n");
  door.WalkIntoTheSquare();
  SpoilTheRecordOnDisk(host);
  ASSERT_TRUE(door.Caller->WaitFor("(*** Are you still there? Press a key within 1 second ***)"))
      << door.Caller->ScreenText();
  ASSERT_TRUE(door.Caller->WaitFor("(*** No key for too long, returning you to the BBS ***)"))
      << door.Caller->ScreenText();
  EXPECT_TRUE(door.Caller->WaitForClose());
  EXPECT_EQ(door.Sysop->WaitExit(), 0);
  ExpectTheRecordSaved(host, "inactivity");
}

TEST(SocketTest, TheSysopsKeysEndTheRun) {
  struct Case {
    const char* Name;
    std::string Keys;
    std::string CallerSees;  // the caller's last line; "" for none
  } cases[] = {
      {"F9 ejects the caller", kF9,
       "The SYSOP has terminated the game and is returning you to the BBS!"},
      {"F10 hangs up without a word", kF10, ""},
      {"F8 takes the last minutes", kF8, "(*** Time limit exceeded ***)"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    SocketDoor door(host, "SOCKET {fd}\r\nCHARSET UTF8\r\nTIMELIMIT 4\r\n");
    door.WalkIntoTheSquare();
    SpoilTheRecordOnDisk(host);
    const size_t before = door.Caller->Data().size();
    door.Sysop->Send(c.Keys);
    EXPECT_TRUE(door.Caller->WaitForClose()) << c.Name;
    EXPECT_EQ(door.Sysop->WaitExit(), 0) << c.Name;
    const std::string after = door.Caller->Data().substr(before);
    if (c.CallerSees.empty()) {
      EXPECT_EQ(after, "") << c.Name;
    } else {
      EXPECT_NE(after.find(c.CallerSees), std::string::npos) << c.Name << ": " << after;
    }
    ExpectTheRecordSaved(host, c.Name);
  }
}

TEST(SocketTest, TheSysopGivesAndTakesMinutesOnTheStatusLine) {
  HostFixture host;
  SocketDoor door(host, "SOCKET {fd}\r\nCHARSET UTF8\r\nTIMELIMIT 10\r\nNAME Rita\r\n");
  door.WalkIntoTheSquare();
  PtyTerminal& sysop = *door.Sysop;
  ASSERT_TRUE(sysop.WaitFor("10 min left")) << sysop.ScreenText();
  const std::string status = sysop.Row(kStatusRow);
  EXPECT_EQ(status.substr(0, 6), " Rita ");
  EXPECT_NE(status.find("The Quillabyrne - Node 1"), std::string::npos);
  sysop.Send(kF7);
  EXPECT_TRUE(sysop.WaitUntil([&] { return sysop.Row(kStatusRow).ends_with("15 min left"); }))
      << sysop.Row(kStatusRow);
  sysop.Send(std::string(kF8) + kF8);
  EXPECT_TRUE(sysop.WaitUntil([&] { return sysop.Row(kStatusRow).ends_with("5 min left"); }))
      << sysop.Row(kStatusRow);
  EXPECT_EQ(door.Caller->Data().find("min left"), std::string::npos);
  door.Caller->Close();
  EXPECT_EQ(sysop.WaitExit(), 0);
}

TEST(SocketTest, TheStatusLineKeepsToTheBottomRowInItsColours) {
  HostFixture host;
  SocketDoor door(host);
  PtyTerminal& sysop = *door.Sysop;
  ASSERT_TRUE(sysop.WaitFor("Shall you enter?")) << sysop.ScreenText();
  auto expect_status_on = [&](int row, const char* when) {
    EXPECT_NE(sysop.Row(row).find("The Quillabyrne - Node 1"), std::string::npos)
        << when << "\n"
        << sysop.ScreenText();
    for (int col : {0, 40, 79}) {
      EXPECT_EQ(sysop.ForegroundAt(row, col), 14) << when << " col " << col;
      EXPECT_EQ(sysop.BackgroundAt(row, col), 1) << when << " col " << col;
    }
  };
  expect_status_on(kStatusRow, "at the entrance");
  door.WalkIntoTheSquare();  // two clear-screens on the way
  ASSERT_TRUE(sysop.WaitFor("What do you wish to do? [G]:"));
  expect_status_on(kStatusRow, "after a clear-screen");
  EXPECT_EQ(sysop.BackgroundAt(3, 0), 0) << "the module's text keeps its own background";

  sysop.Resize(30, 100);
  EXPECT_TRUE(sysop.WaitUntil([&] { return sysop.Row(29).find("Node 1") != std::string::npos; }))
      << sysop.ScreenText();
  expect_status_on(29, "after the terminal grew");
  EXPECT_EQ(sysop.Row(kStatusRow).find("Node 1"), std::string::npos) << "the old row is cleared";

  door.Caller->Close();
  EXPECT_EQ(sysop.WaitExit(), 0);
  EXPECT_EQ(sysop.Row(29), "");
}

// At the MORE prompt and at the square, the terminal keys before a key that goes on leave what
// the door sends for that key as it is without them: no key answered, nothing drawn.
TEST(SocketTest, TheCallersTerminalKeysOverTelnetChangeNothing) {
  // As terminals send them; F9 and F10 are the sysop's keys only on the local keyboard.
  const std::string keys[] = {"\x1b[A",   "\x1b[D", "\x1bOB",  "\x1b[H", "\x1b[K", "\x1b[4~",
                              "\x1b[11~", "\x1bOP", "\x1b[[A", kF9,      kF10,     "\x1b[20;2~"};
  constexpr const char* kSquare = "What do you wish to do?";
  constexpr const char* kShop = "Can I help you sir?";
  HostFixture host;
  std::string plain_more, plain_square;
  {
    SocketDoor plain(host);
    ASSERT_TRUE(plain.Caller->WaitFor("Shall you enter? [N]:")) << plain.Caller->ScreenText();
    plain.Caller->Send("y");
    ASSERT_TRUE(plain.Caller->WaitFor("<MORE>")) << plain.Caller->ScreenText();
    plain_more = AnswerTo(*plain.Caller, " ", kSquare);
    plain_square = AnswerTo(*plain.Caller, "u", kShop);
    plain.Caller->Close();
    ASSERT_EQ(plain.Sysop->WaitExit(), 0);
  }
  SocketDoor door(host);
  TelnetClient& caller = *door.Caller;
  const auto press_every_key = [&] {
    for (const std::string& key : keys) {
      ASSERT_NO_FATAL_FAILURE(SendAlone(caller, door.Sysop->Pid(), key));
    }
  };
  ASSERT_TRUE(caller.WaitFor("Shall you enter? [N]:")) << caller.ScreenText();
  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("<MORE>")) << caller.ScreenText();
  ASSERT_NO_FATAL_FAILURE(press_every_key());
  EXPECT_EQ(AnswerTo(caller, " ", kSquare), plain_more) << "a key answered the MORE prompt";
  ASSERT_NO_FATAL_FAILURE(press_every_key());
  EXPECT_EQ(AnswerTo(caller, "u", kShop), plain_square) << "the square answered a key";
  EXPECT_EQ(caller.Data().find("You leave the quillabyrne"), std::string::npos);
  EXPECT_EQ(caller.Data().find("The SYSOP has terminated"), std::string::npos);
  caller.Close();
  EXPECT_EQ(door.Sysop->WaitExit(), 0);
}

TEST(SocketTest, PlainCallersGetNoEscapeSequences) {
  struct Case {
    const char* Name;
    std::string Control;
  } cases[] = {
      {"ANSI OFF", "SOCKET {fd}\r\nANSI OFF\r\n"},
      {"a drop file that says ASCII", "DROPFILE DOOR32.SYS\r\n"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    SocketDoor door(host, Replace(c.Control, "DOOR32.SYS", host.HostDir() + "DOOR32.SYS"),
                    Door32Sys(/*emulation=*/"0"), /*utf8_caller=*/false);
    door.WalkIntoTheSquare();
    door.Caller->Close();
    EXPECT_EQ(door.Sysop->WaitExit(), 0) << c.Name;
    const std::string& data = door.Caller->Data();
    EXPECT_EQ(data.find('\x1b'), std::string::npos) << c.Name;
    EXPECT_EQ(data.substr(0, 1), "\f") << c.Name;
    EXPECT_NE(data.find("\f\r\nThe Ashen Wyrm Quillabyrne"), std::string::npos) << c.Name;
    // Code page 437 as it is: the byte 239 of Miles' name.
    EXPECT_NE(data.find("Miles \xEF\xEF"
                        "cDonald"),
              std::string::npos)
        << c.Name;
    // The sysop's mirror keeps its colours.
    EXPECT_EQ(door.Sysop->ForegroundAt(1, 4), 4) << c.Name;
  }
}

TEST(SocketTest, ADoor32SysHandsOverTheSocketAndKeywordsWinOverIt) {
  HostFixture host;
  SocketDoor door(host, "DROPFILE " + host.HostDir() + "DOOR32.SYS\r\nCHARSET UTF8\r\nNODE 3\r\n");
  door.WalkIntoTheSquare();
  PtyTerminal& sysop = *door.Sysop;
  ASSERT_TRUE(sysop.WaitFor("30 min left")) << sysop.ScreenText();
  const std::string status = sysop.Row(kStatusRow);
  EXPECT_EQ(status.substr(0, 6), " Rita ") << status;
  EXPECT_NE(status.find("The Quillabyrne - Node 3"), std::string::npos) << status;
  door.Caller->Close();
  EXPECT_EQ(sysop.WaitExit(), 0);
}

TEST(SocketTest, AnUnreadableDropFileIsTheKitsFailureToOpen) {
  HostFixture host;
  SocketDoor door(host, "DROPFILE " + host.HostDir() + "DOOR32.SYS\r\n",
                  Door32Sys("1", /*minutes=*/"lots"));
  EXPECT_EQ(door.Sysop->WaitExit(), 0);
  // Without the drop file the kit cannot tell where the caller is: this terminal may be the
  // caller's, so the reason is only in the sysop's log.
  EXPECT_EQ(door.Sysop->ScreenText().find("DOOR32.SYS line 9"), std::string::npos)
      << door.Sysop->ScreenText();
  EXPECT_NE(host.ReadFile("QUILLABY.LOG")
                .find("node 1: The door kit cannot start: " + host.HostDir() +
                      "DOOR32.SYS line 9: the minutes left should be a whole number from 0, not "
                      "\"lots\"\n"),
            std::string::npos)
      << host.ReadFile("QUILLABY.LOG");
  EXPECT_TRUE(door.Caller->WaitForClose());
  EXPECT_EQ(host.ReadPlayer(0).Gold, 1000);
}

TEST(SocketTest, ADescriptorWithoutASocketIsTheKitsFailureToOpen) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "SOCKET 0\r\n");  // the terminal, no socket
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_NE(term.ScreenText().find("SOCKET 0: no connected socket on that descriptor"),
            std::string::npos)
      << term.ScreenText();
  EXPECT_EQ(host.ReadPlayer(0).Gold, 1000);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_TRUE(SameTerminalModes(term.CurrentTermios(), term.TermiosAtStart()));
}

TEST(SocketTest, ControlsFromTheCallerOrTheDropFileNeverReachTheSysopsScreen) {
  HostFixture host;
  // The alias would set the sysop's window title; the caller types a UTF-8 CSI erase, an OSC
  // and its string terminator into a number.
  SocketDoor door(host, "DROPFILE " + host.HostDir() + "DOOR32.SYS\r\nCHARSET UTF8\r\n",
                  "2\r\n{fd}\r\n115200\r\nTest BBS\r\n1\r\nRita Real\r\n"
                  "\x1b]0;owned\x07Rita\xc2\x9b"
                  "2J\r\n100\r\n30\r\n1\r\n7\r\n");
  door.WalkIntoTheSquare();
  door.WalkToTheDepositAmount();
  door.Caller->Send(
      "\xc2\x9b"
      "2J\x1b]0;x\x07\xc2\x9d"
      "0;t\xc2\x9c"
      "1");
  // The caller's own echo is what the caller typed.
  EXPECT_TRUE(
      door.Caller->WaitForData("\xc2\x9b"
                               "2J]0;x\xc2\x9d"
                               "0;t\xc2\x9c"
                               "1"));
  PtyTerminal& sysop = *door.Sysop;
  ASSERT_TRUE(sysop.WaitFor("[1 = All]>  2J]0;x0;t1")) << sysop.ScreenText();
  // The drop file's bytes are code page 437: C2 9B there is a box corner and a cent sign.
  EXPECT_EQ(sysop.Row(kStatusRow).substr(0, 21),
            " ]0;ownedRita\u252c\u00a2"
            "2J ")
      << sysop.ScreenText();
  door.Caller->Close();
  EXPECT_EQ(sysop.WaitExit(), 0);

  const std::string& raw = sysop.RawOutput();
  EXPECT_EQ(raw.find("\x1b]"), std::string::npos) << "an OSC reached the sysop";
  EXPECT_EQ(raw.find('\x07'), std::string::npos) << "a bell reached the sysop";
  for (int c1 = 0x80; c1 <= 0x9f; ++c1) {
    EXPECT_EQ(raw.find(std::string("\xc2") + static_cast<char>(c1)), std::string::npos)
        << "a UTF-8 C1 control reached the sysop: " << c1;
  }
}

TEST(SocketTest, TheEchoOnTheSysopsScreenIsInTheScreensCharset) {
  // A code page 437 caller types an e with an acute accent (byte 130): the caller's echo is the
  // byte, the sysop's UTF-8 terminal gets the letter.
  HostFixture host;
  SocketDoor door(host, "SOCKET {fd}\r\nCHARSET CP437\r\n", Door32Sys(), /*utf8_caller=*/false);
  door.WalkIntoTheSquare();
  door.WalkToTheDepositAmount();
  door.Caller->Send(
      "\x82"
      "1");
  EXPECT_TRUE(
      door.Caller->WaitForData("\x82"
                               "1"));
  ASSERT_TRUE(
      door.Sysop->WaitFor("[1 = All]>  \u00e9"
                          "1"))
      << door.Sysop->ScreenText();
  door.Caller->Close();
  EXPECT_EQ(door.Sysop->WaitExit(), 0);
}

}  // namespace
}  // namespace quill::testing
