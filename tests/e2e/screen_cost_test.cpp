// What the speed of a screen rests on, through the real QUILLABY on a pseudo-terminal: every
// screen of a long session in the fewest bytes that show it, for each kind of caller, and a key
// that costs the process one wait, one read and one write.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/fewest_bytes.h"
#include "testing/host_fixture.h"
#include "testing/market_session.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

// The bytes each step of the market session brought, in step order.
std::vector<std::string> PlaySession(PtyTerminal& term) {
  std::vector<std::string> screens;
  size_t from = 0;
  for (const SessionStep& step : kMarketSession) {
    if (!step.Key.empty()) term.Send(step.Key);
    const bool shown = term.WaitUntil(
        [&] { return WithoutEscapes(term.RawOutput().substr(from)).ends_with(step.Shows); }, 20000);
    EXPECT_TRUE(shown) << "no screen \"" << step.Screen << "\"\n" << term.ScreenText();
    if (!shown) break;
    screens.push_back(term.RawOutput().substr(from));
    from = term.RawOutput().size();
  }
  return screens;
}

TEST(ScreenCostTest, EveryScreenGoesOutInTheFewestBytesThatShowIt) {
  const struct {
    const char* Name;
    const char* ControlFile;
    bool Utf8, Ansi;
  } kinds[] = {
      {"CP437", "LOCAL\r\nSTATUSLINE OFF\r\nCHARSET CP437\r\n", false, true},
      {"UTF-8", "LOCAL\r\nSTATUSLINE OFF\r\nCHARSET UTF8\r\n", true, true},
      {"plain", "LOCAL\r\nSTATUSLINE OFF\r\nCHARSET CP437\r\nANSI OFF\r\n", false, false},
  };
  for (const auto& kind : kinds) {
    HostFixture host;
    host.WriteFile("host/node1.dat", kind.ControlFile);
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    const std::vector<std::string> screens = PlaySession(term);
    ASSERT_EQ(screens.size(), std::size(kMarketSession)) << kind.Name;
    FewestBytes fewest(kind.Utf8, kind.Ansi);
    for (size_t i = 0; i < screens.size(); ++i) {
      EXPECT_EQ(screens[i], fewest.Next(screens[i], i + 1 == screens.size()))
          << kind.Name << ", screen \"" << kMarketSession[i].Screen << "\"";
    }
    EXPECT_EQ(term.WaitExit(), 0) << kind.Name;
  }
}

// One line of strace's log: the call's name and its first argument.
struct Call {
  std::string Name, First;
};

std::vector<Call> ReadTrace(const std::string& path) {
  std::vector<Call> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find('(');
    if (line.empty() || line[0] == '+' || line[0] == '-' || open == std::string::npos) continue;
    const size_t end = line.find_first_of(",)", open);
    calls.push_back({line.substr(0, open), line.substr(open + 1, end - open - 1)});
  }
  return calls;
}

TEST(ScreenCostTest, AKeyCostsOneWaitOneReadAndOneWrite) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "LOCAL\r\nSTATUSLINE OFF\r\n");
  const std::string log = host.Path("trace.log");
  // The leak checker of a sanitized build cannot run under a tracer.
  PtyTerminal term({"/usr/bin/strace", "-qq", "-o", log, "--", InstallBinary(host.ProgramDir()),
                    "1", host.HostDir()},
                   host.Root(), 25, 80, {.Env = {"ASAN_OPTIONS=detect_leaks=0"}, .InheritFds = {}});
  ASSERT_EQ(PlaySession(term).size(), std::size(kMarketSession));
  ASSERT_EQ(term.WaitExit(), 0);

  // From each key's read to the next one's: what the process did for that key. The
  // allocator's and the sanitizer runtime's own calls are left aside.
  const std::vector<Call> calls = ReadTrace(log);
  std::vector<std::vector<std::string>> per_key;
  for (const Call& call : calls) {
    if (call.Name == "mmap" || call.Name == "munmap" || call.Name == "madvise" ||
        call.Name == "brk" || call.Name == "sigaltstack") {
      continue;
    }
    if (call.Name == "read" && call.First == "0") per_key.emplace_back();
    if (!per_key.empty()) per_key.back().push_back(call.Name);
  }
  // Each key but the last (the end follows it) and the one at the bank's leaving, after which
  // bank.dat is saved.
  ASSERT_EQ(per_key.size(), std::size(kMarketSession) - 1);
  for (size_t k = 0; k + 1 < per_key.size(); ++k) {
    const std::string_view screen = kMarketSession[k + 1].Screen;
    if (kMarketSession[k].Screen == "bank leaving") continue;
    EXPECT_EQ(per_key[k], (std::vector<std::string>{"read", "write", "poll"}))
        << "the key for \"" << screen << "\"";
  }
}

}  // namespace
}  // namespace quill::testing
