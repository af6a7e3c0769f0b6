// A caller's cursor and function keys, as terminals send them: each an escape sequence that
// arrives at once. None of them is a key at the square or at a MORE prompt, on standard input and
// output as through the telnet codec; a lone Escape stays a key.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <string_view>

#include "e2e_support.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

constexpr const char* kSquare = "What do you wish to do?";
constexpr const char* kLeaving = "You leave the quillabyrne";
constexpr const char* kShop = "Can I help you sir?";

// What common terminals send for keys that mean nothing to the module.
constexpr const char* kTerminalKeys[] = {
    "\x1b[A",     "\x1b[B",    "\x1b[C",   "\x1b[D",   // arrows (SyncTERM, xterm, PuTTY)
    "\x1bOA",     "\x1bOD",                            // arrows, xterm's application mode
    "\x1b[H",     "\x1b[K",    "\x1b[F",               // Home, SyncTERM's End, xterm's End
    "\x1b[1~",    "\x1b[4~",   "\x1b[5~",  "\x1b[6~",  // Home, End, PgUp, PgDn (VT220, PuTTY)
    "\x1b[11~",   "\x1bOP",    "\x1b[[A",              // F1: SyncTERM, xterm, the Linux console
    "\x1b[20~",   "\x1b[21~",  "\x1b[18~",             // the sysop's F9, F10, F7 from a caller
    "\x1b[20;2~", "\x1b[1;5A",                         // with a modifier: Shift-F9, Ctrl-Up
};

// From the entrance to the MORE prompt before the square.
void WalkToTheMorePrompt(PipedProgram& program) {
  ASSERT_TRUE(program.WaitFor("Shall you enter?")) << program.Output();
  program.Send("y");
  ASSERT_TRUE(program.WaitFor("MORE")) << program.Output();
}

// Every terminal key, one at a time as a caller presses them.
void PressEveryTerminalKey(PipedProgram& program) {
  for (const char* key : kTerminalKeys) {
    ASSERT_NO_FATAL_FAILURE(SendAlone(program, program.Pid(), key));
  }
}

// At the MORE prompt and at the square, the terminal keys before a key that goes on leave what
// the program writes for that key as it is without them: no key answered, nothing drawn.
TEST(CallerKeysTest, TerminalKeysOnStandardInputAndOutputChangeNothing) {
  for (const char* control : {"STDIO\r\n", "STDIO\r\nTELNET ON\r\n"}) {
    SCOPED_TRACE(control);
    HostFixture host;
    host.WriteFile("host/node1.dat", control);
    std::string plain_more, plain_square;
    {
      PipedProgram plain({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
      ASSERT_NO_FATAL_FAILURE(WalkToTheMorePrompt(plain));
      plain_more = AnswerTo(plain, " ", kSquare);
      plain_square = AnswerTo(plain, "u", kShop);
      plain.CloseInput();
      ASSERT_EQ(plain.WaitExit(), 0);
    }
    PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    ASSERT_NO_FATAL_FAILURE(WalkToTheMorePrompt(program));
    // At the MORE prompt any key goes on; these are none.
    ASSERT_NO_FATAL_FAILURE(PressEveryTerminalKey(program));
    EXPECT_EQ(AnswerTo(program, " ", kSquare), plain_more)
        << "a terminal key answered the MORE prompt";
    // At the square every key no shop has is the way out.
    ASSERT_NO_FATAL_FAILURE(PressEveryTerminalKey(program));
    EXPECT_EQ(AnswerTo(program, "u", kShop), plain_square) << "the square answered a terminal key";
    EXPECT_EQ(program.Output().find(kLeaving), std::string::npos);
    EXPECT_EQ(program.Output().find("The SYSOP has terminated"), std::string::npos);
    program.CloseInput();
    EXPECT_EQ(program.WaitExit(), 0);
  }
}

// Each sequence's first half is read on its own, and its rest comes while the rest is awaited:
// the program, traced, is held at the poll that follows the first half's read until the rest is
// in its input, however long the machine keeps the test from sending it.
TEST(CallerKeysTest, ASequenceSplitAcrossTwoReadsIsStillNoKey) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\n");
  const std::pair<std::string_view, std::string_view> halves[] = {
      {"\x1b", "[A"}, {"\x1b[", "B"}, {"\x1b[1", "1~"}, {"\x1bO", "P"}, {"\x1b[20", "~"}};
  int keys[2];
  ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
  auto type = [&](std::string_view bytes) {
    return ::write(keys[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  auto unread = [&] {
    int bytes = 0;
    return ::ioctl(keys[0], FIONREAD, &bytes) == 0 ? bytes : -1;
  };
  ASSERT_TRUE(type("y "));  // into the square
  // Per half: 0 the first half is due, 1 it is sent, 2 it is being read, 3 the rest is sent.
  size_t half = 0;
  int step = 0;
  bool marker_sent = false;
  const TracedEnd end = RunTraced(
      {{InstallBinary(host.ProgramDir()), "1", host.HostDir()},
       host.Root(),
       "",
       host.Path("out"),
       kHungMs,
       keys[0]},
      [&](pid_t, const SyscallEntry& call) {
        if (call.Number == SYS_read && call.Args[0] == STDIN_FILENO && (step == 1 || step == 3)) {
          if (++step == 4) step = 0, ++half;
        }
        const bool polls = call.Number == SYS_ppoll
#ifdef SYS_poll
                           || call.Number == SYS_poll
#endif
            ;
        if (!polls || unread() != 0) return TraceAction::kGo;
        if (step == 2) {
          type(halves[half].second);
          step = 3;
        } else if (step == 0 && half < std::size(halves) &&
                   host.ReadFile("out").find(kSquare) != std::string::npos) {
          type(halves[half].first);
          step = 1;
        } else if (half == std::size(halves) && !marker_sent) {
          type("u");
          marker_sent = true;
        } else if (marker_sent && host.ReadFile("out").find(kShop) != std::string::npos) {
          ::close(keys[1]);  // the caller is gone: the run ends
          keys[1] = -1;
        }
        return TraceAction::kGo;
      });
  ::close(keys[0]);
  if (keys[1] >= 0) ::close(keys[1]);
  EXPECT_EQ(half, std::size(halves)) << host.ReadFile("out");
  EXPECT_EQ(end.ExitCode, 0) << host.ReadFile("out");
  EXPECT_NE(host.ReadFile("out").find(kShop), std::string::npos) << host.ReadFile("out");
  EXPECT_EQ(host.ReadFile("out").find(kLeaving), std::string::npos) << host.ReadFile("out");
}

TEST(CallerKeysTest, ALoneEscapeFromTheCallerIsAKey) {
  for (const char* control : {"STDIO\r\n", "STDIO\r\nTELNET ON\r\n"}) {
    SCOPED_TRACE(control);
    HostFixture host;
    host.WriteFile("host/node1.dat", control);
    PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    ASSERT_NO_FATAL_FAILURE(WalkToTheMorePrompt(program));
    program.Send("\x1b");  // any key goes on
    ASSERT_TRUE(program.WaitFor(kSquare)) << program.Output();
    program.Send("\x1b");  // no shop's key: the square's default, leaving
    EXPECT_TRUE(program.WaitFor(kLeaving)) << program.Output();
    program.Send(" ");
    EXPECT_EQ(program.WaitExit(), 0);
  }
}

}  // namespace
}  // namespace quill::testing
