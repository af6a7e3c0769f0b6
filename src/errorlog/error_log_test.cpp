/*
 * Runs small programs to their end with WriteErrorLog as the exit procedure, then checks the exit
 * code, the log file, the console text, standard error and the time waited. Each run gets a
 * scratch directory and a fake clock, so the pause is measured without being sat through. The
 * cases cover a fault, a nonzero code, a normal end, a log that cannot be opened and a log whose
 * name is in another case. The date is not fixed, so the tests check its prefix and compare the
 * rest exactly.
 */
#include "errorlog/error_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/program_end.h"
#include "testing/console_capture.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

struct Ended {
  int ExitCode;
  // The fake clock's reading after the run; the tests take it as the time waited, 0 where nothing
  // paused.
  int64_t WaitedMs;
  std::string Report;  // the standard run-time error report, on standard error
};

// A run's seams on a clock whose waits take no time, and its console.
struct Seams {
  // Members are initialised in this order, and each later one is built from those above it: the
  // Env from the clock and files, the console from the Env.
  testing::FakeClock Clock;
  SystemFiles Files;
  Env RunEnv{Clock, Files};
  Console Screen{RunEnv};
};

// Ends a program with an exit code (and a fault location when given) in the fixture's
// directory, with WriteErrorLog as its exit procedure.
Ended EndWith(const testing::HostFixture& host, Seams& seams, int exit_code, bool fault) {
  char cwd[4096];
  EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The log is opened by its bare name in the current directory. That directory belongs to the
  // whole process, so it is put back before returning.
  EXPECT_EQ(::chdir(host.Root().c_str()), 0);
  ::testing::internal::CaptureStderr();
  const int code = RunProgram([&](ExitProcedures& exits) {
    exits.Install([&](ProgramEnding& ending) { WriteErrorLog(seams.Screen, ending); });
    // Ends the run as a run-time error would; segment 0 and offset 4096 must appear in the log as
    // "0000" and "1000".
    if (fault) throw ProgramEnd{exit_code, FaultLocation{0, 4096}};
    EndProgram(exit_code);
  });
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(::chdir(cwd), 0);
  return {code, seams.Clock.NowMs(), std::move(report)};
}

TEST(ErrorLogTest, DescriptionsFromTheTables) {
  const struct {
    int Code;
    const char* Description;
  } cases[] = {
      {2, "DOS ERROR      :File not found"},
      {107, "I/O ERROR      :107"},
      {106, "I/O ERROR      :Bad numeric format"},
      {150, "CRITICAL ERROR :Disk is write-protected"},
      {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {255, "UNKNOWN ERROR  :255"},
      {0, "UNKNOWN ERROR  :0"},
      {-3, "UNKNOWN ERROR  :-3"},
      {99, "DOS ERROR      :99"},
  };
  // 107 and 99 fall in a known range but have no text; 255, 0 and -3 fall outside the ranges.
  for (const auto& c : cases) EXPECT_EQ(ErrorDescription(c.Code), c.Description) << c.Code;
  EXPECT_EQ(ExitReasonText(0), "Normal Termination");
  EXPECT_EQ(ExitReasonText(9), "Cannot Find Door.Sys");
  EXPECT_EQ(ExitReasonText(255), "255");
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(4096), "1000");
  EXPECT_EQ(HexWord(0xBEEF), "BEEF");
}

TEST(ErrorLogTest, ARunTimeErrorEntryGoesToTheConsoleAndTheEndOfTheLog) {
  testing::HostFixture host;
  host.WriteFile("ERROR.LOG", "older entry\r\n");
  Seams seams;
  testing::ConsoleCapture console(seams.Screen);
  const Ended end = EndWith(host, seams, 2, true);
  EXPECT_EQ(end.ExitCode, 2);
  const std::string log = host.ReadFile("ERROR.LOG");
  const std::string entry =
      "Run-time error occurred\r\nExitcode = 2\r\nDOS ERROR      :File not found\r\n"
      "Address of error:\r\n  Segment: 0000\r\n  Offset:  1000\r\n";
  // "older entry" and its CR LF make 13 bytes, so the new entry must start at offset 13.
  ASSERT_EQ(log.substr(0, 13), "older entry\r\n");
  EXPECT_EQ(log.substr(13, 7), "Date : ");
  // Steps over the date line, whose text changes with the day, to the first byte after its CR LF.
  const size_t date_end = log.find("\r\n", 13) + 2;
  EXPECT_EQ(log.substr(date_end), entry + std::string(48, '-') + "\r\n");
  // The same seven lines on the console, without the dashes; the report is not printed again.
  const std::string shown = console.Text();
  EXPECT_EQ(shown.substr(shown.find("\r\n") + 2), entry);
  EXPECT_EQ(end.Report, "");
  EXPECT_EQ(end.WaitedMs, 0);
}

TEST(ErrorLogTest, ANonzeroExitCodeWritesATerminationEntryAndPauses) {
  testing::HostFixture host;
  Seams seams;
  testing::ConsoleCapture console(seams.Screen);
  const Ended end = EndWith(host, seams, 255, false);
  EXPECT_EQ(end.ExitCode, 255);
  const std::string log = host.ReadFile("ERROR.LOG");
  ASSERT_EQ(log.substr(0, 5), "\r\n \r\n");
  // The opening "\r\n \r\n" is 5 bytes, so the date runs from offset 5 to the next CR LF. It is
  // then reused to check the whole log and console.
  const std::string date = log.substr(5, log.find("\r\n", 5) - 5);
  EXPECT_EQ(date.substr(0, 7), "Date : ");
  EXPECT_EQ(log, "\r\n \r\n" + date + "\r\nProgram Termination\r\n255\r\n");
  // The blank line follows the date here, while in the file it comes before it.
  EXPECT_EQ(console.Text(), date + "\r\n \r\nProgram Termination\r\n255\r\n");
  EXPECT_EQ(end.WaitedMs, 1000);
}

TEST(ErrorLogTest, ANormalEndTouchesNothing) {
  testing::HostFixture host;
  Seams seams;
  testing::ConsoleCapture console(seams.Screen);
  const Ended end = EndWith(host, seams, 0, false);
  EXPECT_EQ(end.ExitCode, 0);
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(end.WaitedMs, 0);
}

// A FIFO that nobody reads would hold the program's end for ever.
TEST(ErrorLogTest, ALogThatCannotBeOpenedIsRunTimeError105) {
  for (const testing::BadFile kind : {testing::BadFile::kDirectory, testing::BadFile::kFifo}) {
    testing::HostFixture host;
    host.PlaceBadFile("ERROR.LOG", kind, 0);
    Seams seams;
    testing::ConsoleCapture console(seams.Screen);
    const Ended end = EndWith(host, seams, 255, false);
    EXPECT_EQ(end.ExitCode, 105) << BadFileName(kind);
    EXPECT_EQ(console.Text(), "") << BadFileName(kind);  // a termination entry shows nothing first
    // rfind from position 0 matches only at the start; the address that follows is left unchecked.
    EXPECT_EQ(end.Report.rfind("Runtime error 105 at ", 0), 0u) << end.Report;
  }
  // A symbolic link planted in its place is never written through, whatever it leads to.
  for (const testing::PlantedLink kind : testing::kPlantedLinks) {
    // Runs both branches of WriteErrorLog, code 2 with a fault and 255 without, as each opens the
    // log itself. The original code must give way to 105 in both.
    for (const bool fault : {false, true}) {
      testing::HostFixture host;
      host.PlantLink("ERROR.LOG", kind);
      Seams seams;
      testing::ConsoleCapture console(seams.Screen);
      EXPECT_EQ(EndWith(host, seams, fault ? 2 : 255, fault).ExitCode, 105)
          << PlantedLinkName(kind);
      EXPECT_TRUE(host.PlantedTargetsUntouched()) << PlantedLinkName(kind);
    }
  }
}

TEST(ErrorLogTest, AnyCaseOfTheNameIsTheSameLog) {
  testing::HostFixture host;
  host.WriteFile("error.log", "missing-file note\r\n");
  Seams seams;
  testing::ConsoleCapture console(seams.Screen);
  // Code 3 without a fault is enough to write an entry.
  EndWith(host, seams, 3, false);
  // The older note is 17 characters and a CR LF, 19 bytes that must still stand first.
  EXPECT_EQ(host.ReadFile("error.log").substr(0, 19), "missing-file note\r\n");
  // A second file in capitals would mean the existing log had been missed.
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

}  // namespace
}  // namespace quill
