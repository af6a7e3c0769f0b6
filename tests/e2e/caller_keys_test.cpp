// A caller's cursor and function keys, as terminals send them: each an escape sequence that
// arrives at once. None of them is a key at the square or at a MORE prompt, on standard input and
// output as through the telnet codec; a lone Escape stays a key.
#include <poll.h>

#include "e2e_support.h"

namespace quill::testing {
namespace {

constexpr const char* kSquare = "What do you wish to do?";
constexpr const char* kLeaving = "You leave the quillabyrne";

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

void Pause(int ms) { ::poll(nullptr, 0, ms); }

// From the entrance to the MORE prompt before the square.
void WalkToTheMorePrompt(PipedProgram& program) {
  ASSERT_TRUE(program.WaitFor("Shall you enter?")) << program.Output();
  program.Send("y");
  ASSERT_TRUE(program.WaitFor("MORE")) << program.Output();
}

// Every terminal key, one at a time as a caller presses them, each a moment after the last.
void PressEveryTerminalKey(PipedProgram& program) {
  for (const char* key : kTerminalKeys) {
    program.Send(key);
    Pause(20);
  }
  Pause(300);  // longer than the rest of a sequence is awaited
}

TEST(CallerKeysTest, TerminalKeysOnStandardInputAndOutputChangeNothing) {
  for (const char* control : {"STDIO\r\n", "STDIO\r\nTELNET ON\r\n"}) {
    SCOPED_TRACE(control);
    HostFixture host;
    host.WriteFile("host/node1.dat", control);
    PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    ASSERT_NO_FATAL_FAILURE(WalkToTheMorePrompt(program));
    // At the MORE prompt any key goes on; these are none.
    PressEveryTerminalKey(program);
    EXPECT_FALSE(program.WaitFor(kSquare, 0)) << "a terminal key answered the MORE prompt";
    program.Send(" ");
    ASSERT_TRUE(program.WaitFor(kSquare)) << program.Output();
    const size_t at_square = program.Output().size();
    // At the square every key no shop has is the way out.
    PressEveryTerminalKey(program);
    EXPECT_FALSE(
        program.WaitUntil([&](const std::string& out) { return out.size() > at_square; }, 200))
        << "the square answered: " << program.Output().substr(at_square);
    program.Send("u");
    EXPECT_TRUE(program.WaitFor("Can I help you sir?")) << program.Output().substr(at_square);
    EXPECT_EQ(program.Output().find(kLeaving), std::string::npos);
    EXPECT_EQ(program.Output().find("The SYSOP has terminated"), std::string::npos);
    program.CloseInput();
    EXPECT_EQ(program.WaitExit(), 0);
  }
}

TEST(CallerKeysTest, ASequenceSplitAcrossTwoReadsIsStillNoKey) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\n");
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_NO_FATAL_FAILURE(WalkToTheMorePrompt(program));
  program.Send(" ");
  ASSERT_TRUE(program.WaitFor(kSquare)) << program.Output();
  const std::pair<const char*, const char*> halves[] = {
      {"\x1b", "[A"}, {"\x1b[", "B"}, {"\x1b[1", "1~"}, {"\x1bO", "P"}, {"\x1b[20", "~"}};
  for (const auto& [first, rest] : halves) {
    program.Send(first);
    Pause(30);  // the program reads the first half on its own
    program.Send(rest);
  }
  Pause(300);
  program.Send("u");
  EXPECT_TRUE(program.WaitFor("Can I help you sir?")) << program.Output();
  EXPECT_EQ(program.Output().find(kLeaving), std::string::npos);
  program.CloseInput();
  EXPECT_EQ(program.WaitExit(), 0);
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
