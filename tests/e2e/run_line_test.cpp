// The line each run leaves in QUILLABY.LOG at its end, played through every way a run of the real
// program ends: who, since when, how it ended and the exit code, once, and never on the screen.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <regex>

#include "e2e_support.h"
#include "hostfiles/player_record.h"

namespace quill::testing {
namespace {

// Being void is what lets the gtest ASSERT compile here. A failed wait returns from this helper
// alone, so the lambda that called it still goes on to its next key.
void AtTheEntrance(PtyTerminal& term) {
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();
}

TEST(RunLineTest, EachWayARunEndsLeavesItsOneLineInTheLog) {
  struct Case {
    const char* Name;
    const char* NodeFile;  // nullptr: the fixture's LOCAL one
    // Runs after the node file is written and before the program starts, so it can damage anything
    // the start-up reads; an empty one leaves the host as the fixture made it.
    std::function<void(HostFixture&)> Spoil;
    std::function<void(PtyTerminal&)> Play;  // nullptr: the run ends by itself
    bool RecordHeldElsewhere;
    int ExitCode;
    // This and End are pasted unescaped into the pattern for the log line, so a new case's text
    // must hold no characters special to a regex, such as parentheses or a full stop.
    const char* Caller;
    const char* End;
  };
  const Case cases[] = {
      {"left at the entrance",
       nullptr,
       {},
       [](PtyTerminal& t) {
         AtTheEntrance(t);
         t.Send("n");
         // The key that dismisses the pause is sent once the pause is on the screen, and the run
         // can then end by itself.
         ASSERT_TRUE(t.WaitFor("<MORE>")) << t.ScreenText();
         t.Send(" ");
       },
       false,
       0,
       "Tester",
       "left at the entrance"},
      {"left at the square",
       nullptr,
       {},
       [](PtyTerminal& t) {
         WalkIntoTheSquare(t);
         t.Send("g");
         ASSERT_TRUE(t.WaitFor("<MORE>")) << t.ScreenText();
         t.Send(" ");
       },
       false,
       0,
       "Tester",
       "left at the square"},
      {"the line dropped",
       nullptr,
       {},
       [](PtyTerminal& t) {
         AtTheEntrance(t);
         // Sent after the prompt has shown, so the signal meets a run that is waiting at the
         // entrance and not one still starting up.
         t.Signal(SIGHUP);
       },
       false,
       0,
       "Tester",
       "the line dropped"},
      {"the time used up (F8 takes the last minutes)",
       "LOCAL\r\nTIMELIMIT 2\r\n",
       {},
       [](PtyTerminal& t) {
         AtTheEntrance(t);
         t.Send("\x1b[19~");
       },
       false,
       0,
       "Tester",
       "the caller's time was used up"},
      {"no key for too long",
       "LOCAL\r\nINACTIVITY 1\r\n",
       {},
       nullptr,
       false,
       0,
       "Tester",
       "no key for too long"},
      {"the sysop's eject (F9)",
       nullptr,
       {},
       [](PtyTerminal& t) {
         AtTheEntrance(t);
         t.Send("\x1b[20~");
       },
       false,
       0,
       "Tester",
       "ejected by the sysop"},
      {"the sysop's hang-up (F10)",
       nullptr,
       {},
       [](PtyTerminal& t) {
         WalkIntoTheSquare(t);
         t.Send("\x1b[21~");
       },
       false,
       0,
       "Tester",
       "hung up by the sysop"},
      {"Ctrl-Break",
       nullptr,
       {},
       [](PtyTerminal& t) {
         WalkIntoTheSquare(t);
         t.Send("\x03");
       },
       false,
       255,
       "Tester",
       "Ctrl-Break"},
      {"a run-time error in the run", nullptr, [](HostFixture& h) { h.WriteNodeInfo(7, "Tester"); },
       nullptr, false, 100, "Tester", "run-time error 100"},
      {"a run-time error before the caller is known", nullptr,
       [](HostFixture& h) { h.Remove("host/info.1"); }, nullptr, false, 2, "no known caller",
       "run-time error 2"},
      {"the kit unable to start",
       "LOKAL\r\n",
       {},
       nullptr,
       false,
       0,
       "Tester",
       "the door kit could not start"},
      {"a required file missing", nullptr, [](HostFixture& h) { h.Remove("program/bank.dat"); },
       nullptr, false, 0, "Tester", "a required file is missing"},
      {"the player on another node",
       nullptr,
       {},
       nullptr,
       true,
       0,
       "Tester",
       "refused: the player is in the market on another node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new host for each case, so the log searched below can hold no earlier case's line.
    HostFixture host;
    if (c.NodeFile) host.WriteFile("host/node1.dat", c.NodeFile);
    if (c.Spoil) c.Spoil(host);
    // Another run's hold of the caller's record: an open-file-description lock on its bytes.
    const int other_run = ::open(host.Path("host/player.dat").c_str(), O_RDWR | O_CLOEXEC);
    // Zeroed, so the range starts at offset 0 from the start of the file, and l_pid is 0 as
    // F_OFD_SETLK requires. With the length below it covers the first player's record alone.
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_len = kPlayerRecordSize;
    if (c.RecordHeldElsewhere) {
      // Does not wait: a conflicting lock would fail at once. The lock lasts until other_run is
      // closed, which comes after the program's exit, so the record stays held for the whole run.
      ASSERT_EQ(::fcntl(other_run, F_OFD_SETLK, &record), 0);
    }
    // Declared outside the block because the terminal is destroyed at its end, before the screen
    // is checked against the log.
    std::string screen;
    {
      PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
      if (c.Play) c.Play(term);
      EXPECT_EQ(term.WaitExit(), c.ExitCode) << term.ScreenText();
      screen = term.ScreenText();
    }
    ::close(other_run);
    // A log that was never made counts as empty, so the case fails at the pattern below.
    const std::string log = host.Exists("QUILLABY.LOG") ? host.ReadFile("QUILLABY.LOG") : "";
    // The last line, and the only one of its kind.
    const std::string stamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
    // For the first case this matches a stamp, then " node 1: run of Tester, started ", a second
    // stamp, and ": left at the entrance; exit code 0" with its newline. Other lines may come
    // before it, but none after.
    const std::regex line("(^|\n)" + stamp + " node 1: run of " + c.Caller + ", started " + stamp +
                          ": " + c.End + "; exit code " + std::to_string(c.ExitCode) + "\n$");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    // The first and last finds are the same place only when there is a single one. Both would also
    // be npos in a log without the line, so this check relies on the pattern above having matched.
    EXPECT_EQ(log.find(": run of "), log.rfind(": run of ")) << log;
    EXPECT_EQ(screen.find("run of"), std::string::npos) << screen;
  }
}

// On a caller's line the run's line goes to the log alone, and a run left in the usual way writes
// nothing else there.
TEST(RunLineTest, OnStdioTheLineIsInTheLogOnlyAndStartsWhenTheRunDid) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\nTELNET OFF\r\n");
  // Taken before the program is started and in whole seconds like the log's stamp, so a run
  // starting within the same second still passes the lower bound.
  const std::time_t before = std::time(nullptr);
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(program.WaitFor("Shall you enter?")) << program.Output();
  // The space is typed ahead for the pause that follows the refusal.
  program.Send("n ");
  EXPECT_EQ(program.WaitExit(), 0);
  EXPECT_EQ(program.Output().find("run of"), std::string::npos);
  EXPECT_EQ(program.Log(), "");
  const std::string log = host.ReadFile("QUILLABY.LOG");
  const size_t started = log.find(", started ");
  ASSERT_NE(started, std::string::npos) << log;
  std::tm at{};
  // The 10 skips ", started " itself, leaving strptime at the year. It stops after the seconds and
  // returns null if the stamp has another shape.
  ASSERT_NE(::strptime(log.c_str() + started + 10, "%Y-%m-%d %H:%M:%S", &at), nullptr) << log;
  // Makes mktime work out whether summer time applies; the zero left by the initialiser would mean
  // standard time and put a summer stamp an hour off.
  at.tm_isdst = -1;
  EXPECT_GE(std::mktime(&at), before) << log;
  EXPECT_LE(std::mktime(&at), std::time(nullptr)) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

}  // namespace
}  // namespace quill::testing
