// A telnet client that nobody here wrote, Debian's inetutils telnet in a pseudo-terminal, plays a
// purchase against scripts/serve, which hands its connection to the module as a BBS would.
#include <unistd.h>

#include <regex>

#include "e2e_support.h"

namespace quill::testing {
namespace {

constexpr const char* kTelnet = "/usr/bin/telnet";

void SendWhenShown(PtyTerminal& term, std::string_view text, std::string_view keys) {
  ASSERT_TRUE(term.WaitFor(text)) << "waiting for " << text << "\n" << term.ScreenText();
  term.Send(keys);
}

TEST(TelnetProgramTest, InetutilsTelnetBuysACheeseburgerThroughScriptsServe) {
  if (::access(kTelnet, X_OK) != 0) GTEST_SKIP() << kTelnet << " is not installed";
  HostFixture host;
  PlayerRecord player = SamplePlayer(1);
  player.Level = 2;
  player.Gold = 1000;
  host.WritePlayer(0, player);
  host.Remove("host/node1.dat");  // scripts/serve writes its own
  PipedProgram serve({std::string(QUILL_SOURCE_DIR) + "/scripts/serve", "0", host.HostDir(),
                      InstallBinary(host.ProgramDir())},
                     host.Root());
  // Its start may take seconds on a busy machine (python3 may be a version manager's shim that
  // runs some forty processes first): the wait ends with its first line, or with its end.
  ASSERT_TRUE(serve.WaitFor("\n")) << serve.Output() << serve.Log();
  std::smatch port;
  ASSERT_TRUE(std::regex_search(serve.Output(), port, std::regex("127\\.0\\.0\\.1 port (\\d+)")))
      << serve.Output();

  PtyTerminal telnet({kTelnet, "127.0.0.1", port[1].str()}, host.Root());
  SendWhenShown(telnet, "Shall you enter? [N]:", "y");
  SendWhenShown(telnet, "<MORE>", " ");
  SendWhenShown(telnet, "What do you wish to do? [G]:", "e");
  SendWhenShown(telnet, "<MORE>", " ");
  SendWhenShown(telnet, "What do you wish to do? [L]:", "b");
  SendWhenShown(telnet, "What do you wish to buy? [0 = Nothing]:", "b");
  SendWhenShown(telnet, "Fries? [N]:", "y");
  SendWhenShown(telnet, "Buy the food? [N]:", "y");
  ASSERT_TRUE(telnet.WaitFor("\"Thank you! Come again!\"")) << telnet.ScreenText();
  EXPECT_NE(telnet.ScreenText().find("\"That'll be $450 please.\""), std::string::npos);
  // The answer is echoed once, by the module: the client leaves echoing to it.
  EXPECT_NE(telnet.ScreenText().find("Buy the food? [N]: Y\n"), std::string::npos)
      << telnet.ScreenText();
  // The module's colours reach the client's terminal.
  EXPECT_NE(telnet.RawOutput().find("\x1b[0;32m"), std::string::npos);
  SendWhenShown(telnet, "<MORE>", " ");
  SendWhenShown(telnet, "What do you wish to do? [L]:", "l");
  SendWhenShown(telnet, "<MORE>", " ");
  SendWhenShown(telnet, "What do you wish to do? [G]:", "g");
  SendWhenShown(telnet, "<MORE>", " ");
  ASSERT_TRUE(telnet.WaitFor("This is version 1.1")) << telnet.ScreenText();
  EXPECT_TRUE(telnet.WaitFor("Connection closed by foreign host.")) << telnet.ScreenText();
  EXPECT_EQ(serve.WaitExit(), 0) << serve.Log();
  telnet.WaitExit();

  // No telnet command leaked onto the client's screen.
  EXPECT_EQ(telnet.RawOutput().find('\xff'), std::string::npos);

  PlayerRecord expected = player;
  expected.Gold = 550;
  expected.MaxHitPoints += 1;
  expected.Experience += 10;
  EXPECT_EQ(host.ReadPlayer(0).Raw, EncodePlayerRecord(expected));
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
  // What it wrote, it may replace at the next run; what it did not write, it never replaces.
  EXPECT_EQ(host.ReadFile("host/node1.dat").rfind("; written by scripts/serve", 0), 0u);
}

TEST(TelnetProgramTest, ScriptsServeReplacesNoNodeFileItDidNotWrite) {
  struct Case {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Files;  // in the host directory
    const char* Named;                                       // the file the refusal names
  };
  const Case cases[] = {
      {"a sysop's node1.dat", {{"node1.dat", "STDIO\r\nTELNET OFF\r\n"}}, "node1.dat"},
      {"a BBS's DOOR32.SYS, no node1.dat", {{"DOOR32.SYS", "0\r\n-1\r\n"}}, "DOOR32.SYS"},
      {"a DOOR32.SYS beside a sysop's node1.dat",
       {{"node1.dat", "LOCAL\r\n"}, {"DOOR32.SYS", "2\r\n5\r\n"}},
       "node1.dat"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    host.Remove("host/node1.dat");
    for (const auto& [name, content] : c.Files)
      host.WriteFile(std::string("host/") + name, content);
    PipedProgram serve({std::string(QUILL_SOURCE_DIR) + "/scripts/serve", "0", host.HostDir(),
                        InstallBinary(host.ProgramDir())},
                       host.Root());
    EXPECT_NE(serve.WaitExit(), 0) << c.Name;
    EXPECT_EQ(serve.Output().find("Listening"), std::string::npos) << c.Name;
    EXPECT_NE(serve.Log().find(host.HostDir() + c.Named), std::string::npos)
        << c.Name << ": " << serve.Log();
    for (const auto& [name, content] : c.Files) {
      EXPECT_EQ(host.ReadFile(std::string("host/") + name), content) << c.Name << ": " << name;
    }
  }
}

}  // namespace
}  // namespace quill::testing
