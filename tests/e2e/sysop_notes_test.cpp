// What the sysop learns when a run cannot start or ends with an error: the file and the system's
// reason in QUILLABY.LOG always, on the local console where that is not the caller's screen, and
// the caller's screen and the standard reports as they always were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "e2e_support.h"

namespace quill::testing {
namespace {

constexpr int kStatusRow = 24;

std::string SysopLog(const HostFixture& host) {
  return host.Exists("QUILLABY.LOG") ? host.ReadFile("QUILLABY.LOG") : "";
}

TEST(SysopNotesTest, AFailedStartNamesTheFileAndTheReasonInTheLog) {
  struct Case {
    const char* Name;
    void (*Spoil)(HostFixture& host);
    bool HostDirWithoutSlash;
    int ExitCode;
    // The standard text on the caller's screen, if any; "" where the screen stays blank, as
    // before the kit knows the line this terminal may be a remote caller's.
    const char* Standard;
    std::string Note;  // in the log, after the host directory's path
  } cases[] = {
      {"info.1 missing", [](HostFixture& h) { h.Remove("host/info.1"); }, false, 2, "",
       "info.1: No such file or directory"},
      {"the host directory without its final /", [](HostFixture&) {}, true, 2, "",
       "info.1: No such file or directory"},
      {"a word where info.1 has its number",
       [](HostFixture& h) { h.WriteFile("host/info.1", "five\r\n"); }, false, 106, "",
       "info.1: a number line holds \"five\""},
      {"player.dat missing", [](HostFixture& h) { h.Remove("host/player.dat"); }, false, 0,
       "player.dat does not exist!", "player.dat: No such file or directory"},
      {"player.dat empty", [](HostFixture& h) { h.WriteFile("host/player.dat", ""); }, false, 100,
       "Exitcode = 100", "player.dat: it ends at byte 0, before the 236 bytes from byte 0"},
      {"no record at the caller's number", [](HostFixture& h) { h.WriteNodeInfo(9, "Tester"); },
       false, 100, "Exitcode = 100",
       "player.dat: it ends at byte 708, before the 236 bytes from byte 2124"},
      {"the caller's record cut short",
       [](HostFixture& h) {
         h.WriteFile("host/player.dat", h.PlayerFileBytes().substr(0, 300));
         h.WriteNodeInfo(1, "Tester");
       },
       false, 100, "Exitcode = 100",
       "player.dat: it ends at byte 300, before the 236 bytes from byte 236"},
      {"a misspelt mode", [](HostFixture& h) { h.WriteFile("host/node1.dat", "LOKAL ; here\r\n"); },
       false, 0, "", "node1.dat line 1: \"LOKAL\" is no keyword of the kit's"},
      // Where the file names LOCAL, the sysop at this terminal is pointed at the log.
      {"a bad value beside LOCAL",
       [](HostFixture& h) { h.WriteFile("host/node1.dat", "LOCAL\r\nANSI yes please\r\n"); }, false,
       0, "The door kit cannot start; the reason is in QUILLABY.LOG.",
       "node1.dat line 2: ANSI is ON or OFF, not \"yes please\""},
      {"a misspelt keyword beside LOCAL",
       [](HostFixture& h) { h.WriteFile("host/node1.dat", "LOCAL\r\nDROPFLIE x\r\n"); }, false, 0,
       "The door kit cannot start; the reason is in QUILLABY.LOG.",
       "node1.dat line 2: \"DROPFLIE\" is no keyword of the kit's; it looks like DROPFILE "
       "misspelt"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    c.Spoil(host);
    std::string host_dir = host.HostDir();
    if (c.HostDirWithoutSlash) host_dir.pop_back();
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host_dir}, host.Root());
    EXPECT_EQ(term.WaitExit(), c.ExitCode) << c.Name;
    const std::string log = SysopLog(host);
    EXPECT_NE(log.find(host_dir + c.Note), std::string::npos) << c.Name << "\n" << log;
    EXPECT_EQ(log.find("node 1: "), 20u) << c.Name << ": dated and with its node\n" << log;
    // In LOCAL mode the console is the caller's screen: it keeps its standard texts.
    if (*c.Standard) {
      EXPECT_NE(term.ScreenText().find(c.Standard), std::string::npos) << c.Name;
    } else {
      EXPECT_EQ(term.ScreenText().find_first_not_of('\n'), std::string::npos) << c.Name << "\n"
                                                                              << term.ScreenText();
    }
    EXPECT_EQ(term.ScreenText().find(c.Note), std::string::npos) << c.Name << "\n"
                                                                 << term.ScreenText();
    EXPECT_EQ(term.Row(kStatusRow), "") << c.Name << ": the status line was left behind";
  }
}

TEST(SysopNotesTest, TheLogsErrorAddressIsTheStandardReportsOne) {
  HostFixture host;
  host.WriteFile("host/player.dat", "");
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  EXPECT_EQ(term.WaitExit(), 100);
  const std::string error_log = host.ReadFile("ERROR.LOG");
  const size_t segment = error_log.find("  Segment: "), offset = error_log.find("  Offset:  ");
  ASSERT_NE(segment, std::string::npos) << error_log;
  ASSERT_NE(offset, std::string::npos) << error_log;
  const std::string address =
      error_log.substr(segment + 11, 4) + ":" + error_log.substr(offset + 11, 4);
  EXPECT_NE(SysopLog(host).find("Run-time error 100 at " + address + ": reading "),
            std::string::npos)
      << SysopLog(host) << error_log;
}

// What `addr2line -e <executable> 0xSSSSOOOO` prints for an address, empty where it cannot run.
std::string Addr2line(const std::string& executable, const std::string& address) {
  const std::string command = "addr2line -e '" + executable + "' 0x" + address + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char chunk[256];
  while (const size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

TEST(SysopNotesTest, Addr2lineTurnsTheErrorAddressIntoTheFailingLine) {
  if (std::system("addr2line --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no addr2line";
  const struct {
    const char* Name;
    void (*Spoil)(HostFixture& host);
    const char* Source;  // the file of the failing line
  } cases[] = {
      {"info.1 missing", [](HostFixture& h) { h.Remove("host/info.1"); }, "/node_info.cpp:"},
      {"player.dat empty", [](HostFixture& h) { h.WriteFile("host/player.dat", ""); },
       "/player_record.cpp:"},
  };
  for (const auto& c : cases) {
    HostFixture host;
    c.Spoil(host);
    const std::string executable = InstallBinary(host.ProgramDir());
    PtyTerminal term({executable, "1", host.HostDir()}, host.Root());
    EXPECT_NE(term.WaitExit(), 0) << c.Name;
    const std::string log = SysopLog(host);
    const size_t at = log.find(" at ");
    ASSERT_NE(at, std::string::npos) << c.Name << "\n" << log;
    const std::string address = log.substr(at + 4, 4) + log.substr(at + 9, 4);  // SSSS:OOOO
    const std::string line = Addr2line(executable, address);
    EXPECT_NE(line.find(c.Source), std::string::npos) << c.Name << ": " << address << " " << line;
  }
}

// BBSes relay a door's standard error to the caller as well (Synchronet, ENiGMA, WWIV): a start
// that fails on standard input and output writes on neither.
TEST(SysopNotesTest, OnStdioAFailedStartWritesNothingToStandardOutputOrError) {
  struct Case {
    const char* Name;
    void (*Spoil)(HostFixture& host);
    int ExitCode;
    std::string Note;  // in the log, after the host directory's path
  } cases[] = {
      {"a bad value",
       [](HostFixture& h) { h.WriteFile("host/node1.dat", "STDIO\r\nTELNET maybe\r\n"); }, 0,
       "node1.dat line 2: TELNET is ON or OFF, not \"maybe\""},
      {"a drop file that is not there",
       [](HostFixture& h) {
         h.WriteFile("host/node1.dat", "STDIO\r\nDROPFILE " + h.HostDir() + "DOOR32.SYS\r\n");
       },
       0, "DOOR32.SYS: No such file or directory"},
      {"a drop file and no mode, not there",
       [](HostFixture& h) {
         h.WriteFile("host/node1.dat", "DROPFILE " + h.HostDir() + "DOOR32.SYS\r\n");
       },
       0, "DOOR32.SYS: No such file or directory"},
      {"info.1 missing",
       [](HostFixture& h) {
         h.WriteFile("host/node1.dat", "STDIO\r\n");
         h.Remove("host/info.1");
       },
       2, "info.1: No such file or directory"},
      {"player.dat missing",
       [](HostFixture& h) {
         h.WriteFile("host/node1.dat", "STDIO\r\n");
         h.Remove("host/player.dat");
       },
       0, "player.dat: No such file or directory"},
      {"a run-time error after the start",
       [](HostFixture& h) {
         h.WriteFile("host/node1.dat", "STDIO\r\n");
         h.WriteFile("host/player.dat", "");
       },
       100, "player.dat: it ends at byte 0"},
  };
  for (const Case& c : cases) {
    HostFixture host;
    c.Spoil(host);
    PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    EXPECT_EQ(program.WaitExit(), c.ExitCode) << c.Name;
    EXPECT_EQ(program.Output().find(host.HostDir()), std::string::npos)
        << c.Name << ": the caller got the sysop's note\n"
        << program.Output();
    EXPECT_EQ(program.Log(), "") << c.Name;
    EXPECT_NE(SysopLog(host).find(host.HostDir() + c.Note), std::string::npos) << c.Name << "\n"
                                                                               << SysopLog(host);
  }
}

TEST(SysopNotesTest, OnStdioInAPseudoTerminalTheNoteIsOnlyInTheLog) {
  // ENiGMA and WWIV run stdio doors in a pseudo-terminal: standard error is the caller's screen.
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\nTIMELIMIT soon\r\n");
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_EQ(term.ScreenText().find("TIMELIMIT"), std::string::npos) << term.ScreenText();
  EXPECT_NE(SysopLog(host).find("node1.dat line 2: TIMELIMIT needs whole minutes from 0, not "
                                "\"soon\""),
            std::string::npos)
      << SysopLog(host);
}

TEST(SysopNotesTest, AnUnknownKeywordBesideAModeIsNotedAndTheRunGoesOn) {
  HostFixture host;
  host.WriteFile("host/node1.dat", "STDIO\r\nCOLOUR ON\r\n");
  PipedProgram program({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  ASSERT_TRUE(program.WaitFor("Shall you enter?")) << program.Output();
  program.Send("n ");
  EXPECT_EQ(program.WaitExit(), 0);
  const std::string note =
      host.HostDir() + "node1.dat line 2: \"COLOUR\" is no keyword of the kit's (LOCAL,";
  EXPECT_EQ(program.Log(), "");
  EXPECT_EQ(program.Output().find("COLOUR"), std::string::npos);
  EXPECT_NE(SysopLog(host).find(note), std::string::npos) << SysopLog(host);
}

// The screen's text with its rows run together, as a long line wraps.
std::string Unwrapped(std::string text) {
  std::erase(text, '\n');
  return text;
}

// QUILLABY.LOG as a FIFO, read or not: the note is never waited for, and goes where the
// sysop may see it instead.
TEST(SysopNotesTest, ALogThatIsAFifoHoldsNothingUpAndGetsNoNote) {
  struct Case {
    const char* Name;
    const char* ControlFile;  // nullptr: info.1 missing, before the kit starts
    int ExitCode;
  } cases[] = {
      {"a bad value beside LOCAL", "LOCAL\r\nANSI maybe\r\n", 0},
      {"a misspelt mode", "LOKAL\r\n", 0},
      {"info.1 missing", nullptr, 2},
  };
  for (const Case& c : cases) {
    HostFixture host;
    ASSERT_EQ(::mkfifo(host.Path("QUILLABY.LOG").c_str(), 0666), 0);
    if (c.ControlFile) {
      host.WriteFile("host/node1.dat", c.ControlFile);
    } else {
      host.Remove("host/info.1");
    }
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    EXPECT_EQ(term.WaitExit(), c.ExitCode) << c.Name << "\n" << term.ScreenText();
  }
  // At a LOCAL terminal the note the log did not take is shown.
  HostFixture host;
  ASSERT_EQ(::mkfifo(host.Path("QUILLABY.LOG").c_str(), 0666), 0);
  host.WriteFile("host/node1.dat", "LOCAL\r\nANSI maybe\r\n");
  PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
  EXPECT_EQ(term.WaitExit(), 0);
  EXPECT_NE(Unwrapped(term.ScreenText()).find("node1.dat line 2: ANSI is ON or OFF, not \"maybe\""),
            std::string::npos)
      << term.ScreenText();
  // A FIFO that someone reads is no log either: nothing goes into it.
  HostFixture read_fifo;
  ASSERT_EQ(::mkfifo(read_fifo.Path("QUILLABY.LOG").c_str(), 0666), 0);
  const int reader = ::open(read_fifo.Path("QUILLABY.LOG").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  read_fifo.WriteFile("host/node1.dat", "LOCAL\r\nANSI maybe\r\n");
  {
    PtyTerminal fifo_term({InstallBinary(read_fifo.ProgramDir()), "1", read_fifo.HostDir()},
                          read_fifo.Root());
    EXPECT_EQ(fifo_term.WaitExit(), 0);
    EXPECT_NE(Unwrapped(fifo_term.ScreenText()).find("ANSI is ON or OFF, not \"maybe\""),
              std::string::npos)
        << fifo_term.ScreenText();
  }
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "the note went into the FIFO";
  ::close(reader);
  // On standard input and output, neither stream gets it.
  HostFixture stdio;
  ASSERT_EQ(::mkfifo(stdio.Path("QUILLABY.LOG").c_str(), 0666), 0);
  stdio.WriteFile("host/node1.dat", "STDIO\r\nANSI maybe\r\n");
  PipedProgram program({InstallBinary(stdio.ProgramDir()), "1", stdio.HostDir()}, stdio.Root());
  EXPECT_EQ(program.WaitExit(), 0);
  EXPECT_EQ(program.Output(), "");
  EXPECT_EQ(program.Log(), "");
}

// QUILLABY.LOG as a symbolic link planted by another user: a run (as root, say) never writes
// through it, and the note goes where the sysop may see it instead, as for a FIFO.
TEST(SysopNotesTest, ALogThatIsASymbolicLinkIsNeverWrittenThrough) {
  for (const PlantedLink kind : kPlantedLinks) {
    HostFixture host;
    host.PlantLink("QUILLABY.LOG", kind);
    host.WriteFile("host/node1.dat", "LOCAL\r\nANSI maybe\r\n");
    PtyTerminal term({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root());
    EXPECT_EQ(term.WaitExit(), 0) << PlantedLinkName(kind);
    EXPECT_NE(
        Unwrapped(term.ScreenText()).find("node1.dat line 2: ANSI is ON or OFF, not \"maybe\""),
        std::string::npos)
        << PlantedLinkName(kind) << "\n"
        << term.ScreenText();
    EXPECT_TRUE(host.PlantedTargetsUntouched()) << PlantedLinkName(kind);
  }
}

// The BBS's user may not write the program directory (or KELD's): the lock file's reason
// reaches the sysop, in QUILLABY.LOG, or at the LOCAL terminal where the log cannot be written
// either; the exit codes stay what they are.
TEST(SysopNotesTest, AnUnwritableDirectoryIsNamedWithTheSystemsReason) {
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::geteuid() != 0) {
    GTEST_SKIP() << "runs the module as nobody through setpriv, as root";
  }
  for (const bool log_writable : {true, false}) {
    SCOPED_TRACE(log_writable ? "QUILLABY.LOG writable" : "the current directory read-only");
    HostFixture host;
    const std::string binary = InstallBinary(host.ProgramDir());
    // Everything readable for the BBS's user; KELD's files writable, the program directory not.
    for (const char* dir : {"host"}) ::chmod(host.Path(dir).c_str(), 0777);
    for (const char* file : {"host/player.dat", "host/info.1", "host/node1.dat", "host/lognow.txt",
                             "program/bank.dat", "program/names.txt"}) {
      ::chmod(host.Path(file).c_str(), 0666);
    }
    ::chmod(host.Path("program").c_str(), 0555);
    ::chmod(host.Root().c_str(), log_writable ? 0777 : 0555);
    PtyTerminal term({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                      binary, "1", host.HostDir()},
                     host.Root());
    const int exit_code = term.WaitExit();
    const std::string note =
        "making or removing the lock file " + host.ProgramDir() + "/bank.daX: Permission denied";
    if (log_writable) {
      EXPECT_EQ(exit_code, 5) << term.ScreenText();
      EXPECT_NE(SysopLog(host).find(note), std::string::npos) << SysopLog(host);
      EXPECT_NE(term.ScreenText().find("Exitcode = 5"), std::string::npos) << term.ScreenText();
    } else {
      // ERROR.LOG cannot be opened either: its own run-time error.
      EXPECT_EQ(exit_code, 105) << term.ScreenText();
      EXPECT_FALSE(host.Exists("QUILLABY.LOG"));
      EXPECT_NE(Unwrapped(term.ScreenText()).find(note), std::string::npos) << term.ScreenText();
    }
    ::chmod(host.Root().c_str(), 0700);
    ::chmod(host.Path("program").c_str(), 0755);
  }
}

}  // namespace
}  // namespace quill::testing
