/*
 * Runs checked file operations on real files and devices and compares the exit code each one ends
 * with. The table's lambdas go one by one through RunProgram with stderr captured, so both the
 * code and the report can be checked. One CheckedFiles serves the whole table, so an error left
 * held by one case would surface in the next. The second test covers reads near and up to the end
 * of a larger file.
 */
#include "hostfiles/checked_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "base/program_end.h"
#include "testing/host_fixture.h"
#include "testing/system_env.h"

namespace quill {
namespace {

TEST(CheckedFileTest, EachFailureEndsTheRunWithItsDosNumber) {
  testing::SystemEnv system;
  CheckedFiles files(system.RunEnv);
  testing::HostFixture host;
  const std::string root = host.Root();
  host.PlaceBadFile("fifo", testing::BadFile::kFifo, 0);
  const struct {
    const char* Name;
    // Stored as a callable so that it runs inside RunProgram, not while the table is being built.
    std::function<void()> Operation;
    int ExitCode;
  } cases[] = {
      {"a file that is not there", [&] { CheckedFile::OpenRead(files, root + "/none"); }, 2},
      {"a directory that is not there", [&] { CheckedFile::OpenRead(files, root + "/none/file"); },
       2},
      {"a path through a file", [&] { CheckedFile::OpenRead(files, root + "/host/player.dat/x"); },
       3},
      {"a directory", [&] { CheckedFile::OpenReadWrite(files, root + "/host"); }, 5},
      {"appending to a file that is not there",
       [&] { CheckedFile::OpenAppend(files, root + "/none"); }, 2},
      {"a read past the end",
       [&] {
         uint8_t record[236];
         // Offset 708 is where a fourth record would start. The last case reads the third one,
         // bytes 472 to 707, in full, so only the start past it makes this read fail.
         CheckedFile::OpenRead(files, root + "/host/player.dat").ReadAt(3 * 236, record);
       },
       100},
      {"a full disk", [&] { CheckedFile::OpenAppend(files, "/dev/full").Write("x"); }, 101},
      {"a text file larger than its bound",
       [&] { ReadTextFile(files, root + "/host/node1.dat", 6); }, 100},
      {"a FIFO as a text file", [&] { ReadTextFile(files, root + "/fifo", 100); }, 5},
      {"/dev/zero as a text file", [&] { ReadTextFile(files, "/dev/zero", 100); }, 5},
      {"a directory as a text file", [&] { ReadTextFile(files, root + "/host", 100); }, 5},
      {"a FIFO as a record file",
       [&] {
         uint8_t record[236];
         CheckedFile::OpenReadWrite(files, root + "/fifo").ReadAt(0, record);
       },
       5},
      {"appending to a FIFO that nobody reads",
       [&] { CheckedFile::OpenAppend(files, root + "/fifo").Write("x"); }, 152},
      {"a held error is the next operation's",
       [&] {
         // The held name differs from the file opened next, and player.dat itself opens without
         // trouble in other cases, so the 5 can only come from the held EACCES. The case after
         // this one expects 0, which also shows that reporting an error clears it.
         HoldIoError(files, EACCES, "x.daX");
         CheckedFile::OpenRead(files, root + "/host/player.dat");
       },
       5},
      {"all is well",
       [&] {
         uint8_t record[236];
         CheckedFile file = CheckedFile::OpenReadWrite(files, root + "/host/player.dat");
         file.ReadAt(2 * 236, record);
         file.Close();
       },
       0},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram([&](ExitProcedures&) { c.Operation(); }), c.ExitCode) << c.Name;
    // A failure is reported once, at the end.
    const std::string report = ::testing::internal::GetCapturedStderr();
    // The " at " after the number keeps a code from matching a longer one that begins with the
    // same digits, such as 10 and 100.
    EXPECT_EQ(report.starts_with("Runtime error " + std::to_string(c.ExitCode) + " at "),
              c.ExitCode != 0)
        << c.Name << ": " << report;
  }
}

TEST(CheckedFileTest, ReadUpToStopsAtTheEndAndReadTextFileTakesEverything) {
  testing::SystemEnv system;
  CheckedFiles files(system.RunEnv);
  testing::HostFixture host;
  const std::string big(20000, 'q');
  host.WriteFile("big", big);
  CheckedFile file = CheckedFile::OpenRead(files, host.Path("big"));
  uint8_t tail[10];
  // Ten bytes from 19995 would reach 20005, but the file ends at 20000, so five are delivered and
  // the run goes on.
  EXPECT_EQ(file.ReadUpTo(19995, tail), 5u);
  EXPECT_EQ(file.Size(), 20000u);
  // The bound is inclusive: a file of exactly 20000 bytes passes a bound of 20000.
  EXPECT_EQ(ReadTextFile(files, host.Path("big"), big.size()), big);
}

}  // namespace
}  // namespace quill
