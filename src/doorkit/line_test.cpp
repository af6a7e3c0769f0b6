// The real line in STDIO mode, in a forked child whose standard input, output and error are
// pipes: what the caller types, what the caller gets, and how the line ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "doorkit/local_console.h"
#include "doorkit/standard_streams.h"
#include "testing/piped_program.h"
#include "testing/process_state.h"
#include "testing/system_env.h"

namespace quill {
namespace {

struct LineRun {
  int ExitCode = -1;
  std::string Out;  // what the caller got
  std::string Err;  // the local log
};

// The caller's end and the line's end of a connected socket pair, for a control file that says
// "SOCKET {line}": the child takes the line's end, the test talks through the caller's.
struct SocketEnds {
  int Caller = -1, Line = -1;
};

// The body on the real line with a node control file, in a forked child on pipes that starts
// with the signals a BBS gives a door: the process's first steps as start-up takes them, the
// kit's start, then the body with the run's exit procedures. Where the control file says
// "SOCKET {line}", the caller is on a socket and standard error is the local log.
class LineChild {
 public:
  LineChild(std::string_view control_file, std::function<void(Kit&, ExitProcedures&)> body)
      : sockets_(MakeSockets(control_file)),
        dir_(MakeDirectory(control_file, sockets_)),
        program_([this, body = std::move(body)] {
          if (sockets_.Caller >= 0) ::close(sockets_.Caller);
          testing::SystemEnv system;
          const std::unique_ptr<DoorBackend> line = NewRealLine(system.LocalConsole);
          Kit kit(system.LocalConsole, *line);
          return RunProgram(
              [&](ExitProcedures& exits) {
                PrepareStandardStreams(system.RunEnv.Signals);
                KitStart(kit, dir_ + "/node1.dat", exits);
                body(kit, exits);
              },
              &system.RunEnv.Signals);
        }) {}
  LineChild(std::string_view control_file, std::function<void(Kit&)> body)
      : LineChild(control_file,
                  [body = std::move(body)](Kit& kit, ExitProcedures&) { body(kit); }) {}
  ~LineChild() {
    if (sockets_.Caller >= 0) ::close(sockets_.Caller);
    std::filesystem::remove_all(dir_);
  }

  void Type(std::string_view bytes) {
    if (sockets_.Caller < 0) return program_.Send(bytes);
    ASSERT_EQ(::send(sockets_.Caller, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Types what the child's input takes now; returns the bytes taken.
  size_t TypeSome(std::string_view bytes) { return program_.SendSome(bytes); }
  void CloseInput() { program_.CloseInput(); }
  void CloseLog() { program_.CloseLog(); }
  int64_t PeakResidentKb() const { return program_.PeakResidentKb(); }
  void Signal(int signal_number) { program_.Signal(signal_number); }
  pid_t Pid() const { return program_.Pid(); }
  // Reads the caller's output until it holds the text.
  bool WaitForOutput(std::string_view text, int timeout_ms = testing::kHungMs) {
    if (sockets_.Caller < 0) return program_.WaitFor(text, timeout_ms);
    const int64_t deadline = testing::SteadyMs() + timeout_ms;
    while (socket_out_.find(text) == std::string::npos) {
      const int64_t left = deadline - testing::SteadyMs();
      if (left <= 0 || !ReadSocket(static_cast<int>(left))) return false;
    }
    return true;
  }
  bool WaitForLog(std::string_view text, int timeout_ms = testing::kHungMs) {
    return program_.WaitForLog(text, timeout_ms);
  }
  // Reads everything until the child has ended; with unread, the caller's output only then.
  LineRun Finish(int timeout_ms = testing::kHungMs, bool unread = false) {
    const int exit_code =
        unread ? program_.WaitExitUnread(timeout_ms) : program_.WaitExit(timeout_ms);
    if (exit_code < 0) ADD_FAILURE() << "the child did not end";
    if (sockets_.Caller < 0) return {exit_code, program_.Output(), program_.Log()};
    while (ReadSocket(0)) {
    }
    return {exit_code, socket_out_, program_.Log()};
  }

 private:
  static constexpr std::string_view kLineFd = "{line}";

  static SocketEnds MakeSockets(std::string_view control_file) {
    if (control_file.find(kLineFd) == std::string_view::npos) return {};
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    return {ends[0], ends[1]};
  }

  // A directory for the control file, which the child's kit start reads.
  static std::string MakeDirectory(std::string_view control_file, const SocketEnds& sockets) {
    char dir[] = "/tmp/quill-line-XXXXXX";
    EXPECT_NE(::mkdtemp(dir), nullptr);
    std::string content(control_file);
    if (const size_t at = content.find(kLineFd); at != std::string::npos) {
      content.replace(at, kLineFd.size(), std::to_string(sockets.Line));
    }
    std::ofstream(std::string(dir) + "/node1.dat", std::ios::binary) << content;
    return dir;
  }

  // Reads what the socket has within the time; false at its end or when nothing came.
  bool ReadSocket(int timeout_ms) {
    if (sockets_.Line >= 0) {
      ::close(sockets_.Line);  // the child's now: its end ends the connection
      sockets_.Line = -1;
    }
    pollfd fd{sockets_.Caller, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(sockets_.Caller, chunk, sizeof chunk);
    if (n <= 0) return false;
    socket_out_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  SocketEnds sockets_;
  std::string dir_;
  testing::PipedProgram program_;
  std::string socket_out_;
};

constexpr const char* kPlainStdio = "STDIO\r\nANSI OFF\r\n";
// A caller on a socket without telnet: standard error is the local log, a place of the sysop's.
constexpr const char* kPlainSocket = "SOCKET {line}\r\nTELNET OFF\r\nANSI OFF\r\n";

// Reads numbers until the line drops, writing each as "[n]".
void ReadNumbersForEver(Kit& kit) {
  for (;;) KitWriteLine(kit, "[" + std::to_string(KitReadLongNumber(kit)) + "]");
}

std::string Numbers(const std::string& out) {
  std::string numbers;
  for (size_t at = 0; (at = out.find('[', at)) != std::string::npos; ++at) {
    numbers += out.substr(at, out.find(']', at) - at + 1);
  }
  return numbers;
}

TEST(LineTest, TypedLinesAreReadAsNumbers) {
  struct Case {
    const char* Name;
    std::string Typed;
    std::string Numbers;
  } cases[] = {
      {"plain", "123\r", "[123]"},
      {"backspace erases", "12\b3\r", "[13]"},
      {"delete erases",
       "12\x7f"
       "3\r",
       "[13]"},
      {"backspace on an empty line", "\b\b5\r", "[5]"},
      {"CR LF is one Enter", "7\r\n8\r\n", "[7][8]"},
      {"a lone LF is Enter", "9\n10\n", "[9][10]"},
      {"CR CR is two Enters", "4\r\r", "[4][0]"},
      {"CR NUL leaves the NUL unseen",
       std::string("6\r\0"
                   "2\r",
                   5),
       "[6][2]"},
      {"blanks and a sign", "  -42\r", "[-42]"},
      {"hex", "$1F\r", "[31]"},
      {"other text", "abc\r", "[0]"},
  };
  for (const Case& c : cases) {
    LineChild child(kPlainStdio, ReadNumbersForEver);
    child.Type(c.Typed);
    child.CloseInput();
    const LineRun& run = child.Finish();
    EXPECT_EQ(Numbers(run.Out), c.Numbers) << c.Name;
    EXPECT_EQ(run.ExitCode, 0) << c.Name;
  }
}

TEST(LineTest, TypedLineIsEchoedAndEndsWithALineEnd) {
  LineChild child("STDIO\r\n", ReadNumbersForEver);
  child.Type("12\b3\r");
  child.CloseInput();
  const LineRun& run = child.Finish();
  EXPECT_NE(run.Out.find("12\b \b3\r\n[13]\r\n"), std::string::npos) << run.Out;
}

TEST(LineTest, KeysComeOneByOneWithoutEchoAndEnterCountsOnce) {
  LineChild child(kPlainStdio, [](Kit& kit) {
    for (;;) KitWrite(kit, "[" + std::to_string(static_cast<unsigned char>(KitReadKey(kit))) + "]");
  });
  child.Type(std::string("\r\nA\x00\x01\x0e\nZ\x1b", 9));
  // A lone escape is a key once no sequence has followed it for a moment.
  EXPECT_TRUE(child.WaitForOutput("[27]"));
  child.CloseInput();
  const LineRun& run = child.Finish();
  EXPECT_EQ(Numbers(run.Out), "[13][65][10][90][27]");
  EXPECT_EQ(run.Out.find('Z'), std::string::npos) << "no echo";
}

TEST(LineTest, EndOfInputIsADroppedLine) {
  LineChild child("STDIO\r\n", [](Kit& kit) {
    KitWrite(kit, "ready");
    KitReadKey(kit);
    KitWriteLine(kit, "no key should come");
  });
  ASSERT_TRUE(child.WaitForOutput("ready"));
  child.CloseInput();
  const LineRun& run = child.Finish();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "") << "standard error may reach the caller too";
  EXPECT_EQ(run.Out.find("Carrier Dropped"), std::string::npos);
  EXPECT_EQ(run.Out.find("no key"), std::string::npos);
}

// The end of input is seen while a goodbye longer than the pipe holds goes out: the wait for
// room reads the input too, while the rest of the goodbye is within the caller's bound.
TEST(LineTest, InputThatHasEndedDropsTheLineOnlyWhenAKeyIsWanted) {
  LineChild child("STDIO\r\n", [](Kit& kit) {
    KitReadKey(kit);
    pollfd ended{STDIN_FILENO, POLLIN, 0};
    ::poll(&ended, 1, -1);  // the end is on the descriptor
    KitWriteLine(kit, "goodbye" + std::string(80 * 1024, '.'));
    KitPause(kit, 0);
    KitWriteLine(kit, "and the rest");
  });
  child.Type("x");
  child.CloseInput();
  // Nothing is read until the child waits for room (on its own opening of the output pipe) with
  // no input watched: it has taken the end of input.
  ASSERT_TRUE(testing::WaitForState([&] {
    const std::optional<testing::SleepingPoll> poll = testing::PollSleptIn(child.Pid());
    return poll &&
           std::ranges::any_of(poll->Fds, [](const pollfd& fd) { return fd.events & POLLOUT; }) &&
           !testing::Watches(*poll, STDIN_FILENO, POLLIN);
  })) << "the child never waited for room with its input ended";
  const LineRun& run = child.Finish();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find(".\r\nand the rest\r\n"), std::string::npos) << run.Out.substr(0, 200);
  EXPECT_EQ(run.Err, "");
}

TEST(LineTest, SignalsAtAWaitEndTheRun) {
  struct Case {
    const char* Name;
    int SignalNumber;
    int ExitCode;
  } cases[] = {
      {"SIGHUP is a dropped line", SIGHUP, 0},
      {"SIGTERM is a dropped line", SIGTERM, 0},
      {"SIGINT is Ctrl-Break", SIGINT, 255},
  };
  for (const Case& c : cases) {
    LineChild child("STDIO\r\n", [](Kit& kit) {
      KitWrite(kit, "ready");
      KitReadKey(kit);
    });
    ASSERT_TRUE(child.WaitForOutput("ready")) << c.Name;
    child.Signal(c.SignalNumber);
    const LineRun& run = child.Finish();
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name;
    EXPECT_EQ(run.Err, "") << c.Name << ": standard error may reach the caller too";
  }
}

TEST(LineTest, ASignalDuringTheExitProceduresDoesNotInterruptThem) {
  int marker[2];
  ASSERT_EQ(::pipe(marker), 0);
  LineChild child("STDIO\r\n", [&marker](Kit& kit, ExitProcedures& exits) {
    exits.Install([&marker, &kit](ProgramEnding&) {
      [[maybe_unused]] ssize_t n = ::write(marker[1], "saving ", 7);
      // Once the parent's signals have come, a wait that acted on signals would act on them here.
      for (sigset_t pending; sigpending(&pending) == 0 &&
                             !(sigismember(&pending, SIGINT) && sigismember(&pending, SIGHUP) &&
                               sigismember(&pending, SIGTERM));) {
        ::poll(nullptr, 0, 1);
      }
      KitPause(kit, 10);
      n = ::write(marker[1], "saved", 5);
    });
    KitReadKey(kit);
  });
  ::close(marker[1]);
  child.CloseInput();
  char begun[7];
  ASSERT_EQ(::read(marker[0], begun, sizeof begun), 7);
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM}) child.Signal(signal_number);
  const LineRun& run = child.Finish();
  char rest[16] = {};
  EXPECT_EQ(::read(marker[0], rest, sizeof rest), 5);
  EXPECT_STREQ(rest, "saved");
  EXPECT_EQ(run.ExitCode, 0);
  ::close(marker[0]);
}

TEST(LineTest, PlainCallersGetNoEscapeSequences) {
  struct Case {
    const char* Name;
    const char* ControlFile;
    std::string Out;
  } cases[] = {
      {"ANSI", "STDIO\r\n", "\x1b[2J\x1b[H\x1b[0;32mgreen \x1b[1mbright\x1b[2J\x1b[Hline\r\n"},
      {"plain", "STDIO\r\nANSI OFF\r\n", "\fgreen bright\fline\r\n"},
  };
  for (const Case& c : cases) {
    LineChild child(c.ControlFile, [](Kit& kit) {
      KitSetColor(kit, 2);
      KitWrite(kit, "green");
      KitSetColor(kit, 2);
      KitSetColor(kit, 10);
      KitWrite(kit, " bright");
      KitClearScreen(kit);
      KitClearScreen(kit);  // nothing was written since the last one: nothing to send
      KitWriteLine(kit, "line");
      KitPause(kit, 0);
      KitWrite(kit, "ready");
      KitReadKey(kit);
    });
    ASSERT_TRUE(child.WaitForOutput("ready")) << c.Name;
    child.CloseInput();
    const LineRun& run = child.Finish();
    EXPECT_EQ(run.Out, c.Out + "ready") << c.Name;
  }
}

TEST(LineTest, CharsetDecidesTheBytesOfTheHighGlyphs) {
  struct Case {
    const char* Name;
    const char* ControlFile;
    std::string Out;
  } cases[] = {
      {"code page 437 by default", "STDIO\r\nANSI OFF\r\n",
       "\f\xEF\xEF"
       "cDonald"},
      {"UTF-8", "STDIO\r\nANSI OFF\r\nCHARSET UTF8\r\n", "\f\u2229\u2229cDonald"},
  };
  for (const Case& c : cases) {
    LineChild child(c.ControlFile, [](Kit& kit) {
      KitWrite(kit,
               "\xEF\xEF"
               "cDonald");
      KitReadKey(kit);
    });
    child.CloseInput();
    EXPECT_EQ(child.Finish().Out, c.Out) << c.Name;
  }
}

TEST(LineTest, TimeAndInactivityLimitsEndTheRunWithTheirLines) {
  struct Case {
    const char* Name;
    const char* ControlFile;
    std::string Out;
  } cases[] = {
      {"the time is up at once", "STDIO\r\nANSI OFF\r\nTIMELIMIT 0\r\n",
       "\fprompt\r\n(*** Time limit exceeded ***)\r\n\r\n"},
      {"inactivity warns, then ends", "STDIO\r\nANSI OFF\r\nINACTIVITY 2\r\n",
       "\fprompt\r\n(*** Are you still there? Press a key within 1 second ***)\r\n"
       "(*** No key for too long, returning you to the BBS ***)\r\n"},
  };
  for (const Case& c : cases) {
    LineChild child(c.ControlFile, [](Kit& kit) {
      KitSetTimeoutText(kit, "**** TIMEOUT ****");
      KitWrite(kit, "prompt");
      KitReadKey(kit);
    });
    const LineRun& run = child.Finish();
    EXPECT_EQ(run.ExitCode, 0) << c.Name;
    EXPECT_EQ(run.Out, c.Out) << c.Name;
  }
}

TEST(LineTest, TheTimeLimitWarnsOnceWhenFewMinutesAreLeft) {
  LineChild child("STDIO\r\nANSI OFF\r\nTIMELIMIT 2\r\n", [](Kit& kit) {
    KitWrite(kit, "one");
    KitReadKey(kit);
    KitWrite(kit, "two");
    KitReadKey(kit);
  });
  child.Type("ab");
  child.CloseInput();
  const LineRun& run = child.Finish();
  EXPECT_EQ(run.Out, "\fone\r\n(*** 2 minutes left in this door ***)\r\ntwo");
}

// The exit procedures' run, marked in the log: "saved" stands for the module's save.
void MarkTheExitProceduresInTheLog(ExitProcedures& exits) {
  exits.Install([](ProgramEnding&) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "saved", 5);
  });
}

TEST(LineTest, AReaderThatStopsReadingDoesNotHoldTheLimitsAndSignalsUp) {
  enum Typing { kNoKeys, kKeysForEver };
  struct Case {
    const char* Name;
    const char* ControlFile;
    Typing Keys;
    int SignalNumber;  // 0: none
    int ExitCode;
  } cases[] = {
      {"no key: the inactivity limit ends the run", "STDIO\r\nINACTIVITY 2\r\n", kNoKeys, 0, 0},
      {"keys typed but nothing read: the stalled output drops the line",
       "STDIO\r\nINACTIVITY 2\r\n", kKeysForEver, 0, 0},
      {"SIGTERM is a dropped line", "STDIO\r\n", kNoKeys, SIGTERM, 0},
      {"SIGHUP is a dropped line", "STDIO\r\n", kKeysForEver, SIGHUP, 0},
      {"SIGINT is Ctrl-Break", "STDIO\r\n", kNoKeys, SIGINT, 255},
  };
  for (const Case& c : cases) {
    // Each key draws a screen far larger than a pipe holds.
    LineChild child(c.ControlFile, [](Kit& kit, ExitProcedures& exits) {
      MarkTheExitProceduresInTheLog(exits);
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "writing ", 8);
      for (;;) {
        KitWrite(kit, std::string(100 * 1024, 'x'));
        KitReadKey(kit);
      }
    });
    ASSERT_TRUE(child.WaitForLog("writing")) << c.Name;
    if (c.Keys == kKeysForEver) {
      // As much as the child's input takes: it stops reading once its output is full.
      while (child.TypeSome(std::string(4096, 'k')) > 0) {
      }
    }
    if (c.SignalNumber) child.Signal(c.SignalNumber);
    const LineRun& run = child.Finish(testing::kHungMs, /*unread=*/true);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name;
    EXPECT_NE(run.Err.find("saved"), std::string::npos) << c.Name << ": " << run.Err;
    // Standard error may reach the caller too: the kit's notices never go there.
    EXPECT_EQ(run.Err.find("Carrier Dropped"), std::string::npos) << c.Name << ": " << run.Err;
  }
}

// Once the log's reader is gone, the kit stops writing there; the descriptor it wrote on is
// closed, and what the console says later must not reach a file that reuses its number.
TEST(LineTest, AGoneLogTakesNoLaterConsoleTextIntoAFile) {
  char dir_template[] = "/tmp/quill-files-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  constexpr int kFiles = 8;
  LineChild child(kPlainSocket, [&](Kit& kit) {
    KitWriteLine(kit, "ready");
    KitReadKey(kit);  // the log's reader is gone now
    ConsoleWriteLine(kit.Screen, "to the log");
    KitPause(kit, 10);  // the write that finds no reader
    int files[kFiles];
    for (int i = 0; i < kFiles; ++i) {
      files[i] = ::open((dir + "/" + std::to_string(i)).c_str(), O_RDWR | O_CREAT, 0600);
    }
    ConsoleNote(kit.Screen, "a late console line");
    for (const int fd : files) ::close(fd);
    KitWriteLine(kit, "done");
    KitReadKey(kit);
  });
  ASSERT_TRUE(child.WaitForOutput("ready"));
  child.CloseLog();
  child.Type("k");
  const bool done = child.WaitForOutput("done");
  child.Type("k");
  const LineRun& run = child.Finish();
  EXPECT_TRUE(done) << run.Out << " / exit " << run.ExitCode;
  for (int i = 0; i < kFiles; ++i) {
    std::ifstream file(dir + "/" + std::to_string(i), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(content, "") << "file " << i;
  }
  std::filesystem::remove_all(dir);
}

// Text for a log whose reader is gone is dropped, not held: the memory of a long run stays
// bounded however much the console says.
TEST(LineTest, AGoneLogHoldsNoText) {
  constexpr int kMegabytes = 64;
  LineChild child(kPlainSocket, [](Kit& kit) {
    KitWriteLine(kit, "ready");
    KitReadKey(kit);  // the log's reader is gone now
    const std::string megabyte(1024 * 1024, 'x');
    for (int i = 0; i < kMegabytes; ++i) {
      ConsoleWrite(kit.Screen, megabyte);
      KitPause(kit, 0);
    }
    KitWriteLine(kit, "done");
    KitReadKey(kit);
  });
  ASSERT_TRUE(child.WaitForOutput("ready"));
  child.CloseLog();
  child.Type("k");
  EXPECT_TRUE(child.WaitForOutput("done"));
  child.Type("k");
  child.Finish();
  EXPECT_LT(child.PeakResidentKb(), kMegabytes * 1024 * 3 / 4);
}

}  // namespace
}  // namespace quill
