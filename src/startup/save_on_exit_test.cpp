/*
 * Plays scripted visits through RunDoor and checks what the end of each run leaves behind: the
 * exit code, the player's record, the lock file and the error log. A test prepares a HostFixture,
 * in some cases removing or replacing a file first, and then compares the files with what it read
 * or worked out beforehand. Records are compared in their encoded form, so a change in any stored
 * field shows, not only in those that the visit touches.
 */
#include "startup/save_on_exit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

// Splits an ERROR.LOG into its CR LF lines.
std::vector<std::string> LogLines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    // EXPECT_NE only reports, so the loop has to be left here: npos + 2 wraps round to 1, and the
    // scan would start over near the beginning of the log without end.
    if (end == std::string::npos) break;
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The purchase lives only in memory until the save: without it player.dat keeps the old record.
TEST(SaveOnExitTest, ADroppedLineSavesTheRecordAndReleasesTheLock) {
  HostFixture host;
  // Read before the run, then changed by hand below, so the expected record does not depend on the
  // save under test.
  PlayerRecord expected = host.ReadPlayer(0);
  EXPECT_EQ(host.RunDoor("y r bay "), 0);  // an Angry Hampster; the line drops at Rahkar's menu
  EXPECT_EQ(host.Transcript().substr(host.Transcript().size() - 6), "{DROP}");
  expected.Gold -= 200;
  expected.Strength += 5;
  expected.WeaponNumber = 1;
  expected.WeaponName = "Angry Hampster";
  const auto bytes = EncodePlayerRecord(expected);
  // Record 0 lies at the start of the file, so its bytes are the first kPlayerRecordSize ones.
  EXPECT_EQ(host.PlayerFileBytes().substr(0, kPlayerRecordSize),
            std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_TRUE(host.Exists("program/bank.daX"));
  // A dropped line is an ordinary end with exit code 0, which leaves no error entry.
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

TEST(SaveOnExitTest, APlayerIndexPastTheEndIsARunTimeErrorThatWritesNothing) {
  HostFixture host;
  // Index 3 is the first one past the end. No record is read whole, so SaveOnExit has none to
  // write, yet it must still release the lock that start-up took.
  host.WriteNodeInfo(3, "Nobody");  // the file holds records 0 to 2
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(host.RunDoor("yk"), 100);
  EXPECT_EQ(host.PlayerFileBytes(), before);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  const std::vector<std::string> log = LogLines(host.ReadFile("ERROR.LOG"));
  // Fatal, unlike the checks around it, because the lines below index into the log.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0].substr(0, 7), "Date : ");
  EXPECT_EQ(log[1], "Run-time error occurred");
  EXPECT_EQ(log[2], "Exitcode = 100");
  EXPECT_EQ(log[3], "I/O ERROR      :Disk read error, read past eof on Typed File");
  EXPECT_EQ(log[4], "Address of error:");
  EXPECT_EQ(log[5].substr(0, 11), "  Segment: ");
  // The label takes 11 characters and the address 4 more. The address depends on where the error
  // was raised, so only its length is checked.
  EXPECT_EQ(log[5].size(), 15u);
  EXPECT_EQ(log[6].substr(0, 11), "  Offset:  ");
  EXPECT_EQ(log[6].size(), 15u);
  EXPECT_EQ(log[7], std::string(48, '-'));
}

TEST(SaveOnExitTest, AMissingPlayerFileWritesNothingAndLeavesNoLock) {
  HostFixture host;
  host.Remove("host/player.dat");
  // A missing file ends the run with code 0, not as a run-time error, and the log holds a single
  // line instead of the eight-line entry.
  EXPECT_EQ(host.RunDoor("yk"), 0);
  EXPECT_FALSE(host.Exists("host/player.dat"));
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_EQ(host.ReadFile("error.log"), host.HostDir() + "player.dat Did Not Exist!\r\n");
}

TEST(SaveOnExitTest, AMissingBankFileStillSavesThePlayerRecord) {
  HostFixture host;
  host.Remove("program/bank.dat");
  const std::string before = host.PlayerFileBytes();
  // Without a bank record read, SaveOnExit sees no change in the bank and goes straight to saving
  // the player's record alone.
  EXPECT_EQ(host.RunDoor("yk"), 0);
  EXPECT_EQ(host.PlayerFileBytes(), before);
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_EQ(host.ReadFile("error.log"), host.ProgramDir() + "/bank.dat Did Not Exist!\r\n");
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// A failure that is no file's (memory that cannot be had, a bug's exception) ends the run as a
// run-time error: the purchase is saved, ERROR.LOG names the error, the line is released.
TEST(SaveOnExitTest, AnyExceptionInAShopSavesTheRecordLogsTheErrorAndReleasesTheLine) {
  // Both memory failures, bad_alloc and length_error, map to 203 and out_of_range to 201. An
  // exception of another kind becomes 217, for which the log shows the bare number in place of a
  // text.
  const struct {
    const char* Name;
    std::exception_ptr Failure;
    int ExitCode;
    const char* Description;
  } cases[] = {
      {"memory", std::make_exception_ptr(std::bad_alloc()), 203,
       "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {"a length", std::make_exception_ptr(std::length_error("x")), 203,
       "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {"a range", std::make_exception_ptr(std::out_of_range("x")), 201,
       "FATAL ERROR    :Range check"},
      {"anything else", std::make_exception_ptr(std::runtime_error("x")), 217,
       "FATAL ERROR    :217"},
  };
  for (const auto& c : cases) {
    HostFixture host;
    PlayerRecord expected = host.ReadPlayer(0);
    expected.Gold -= 200;  // an Angry Hampster, bought before the failure
    expected.WeaponNumber = 1;
    expected.WeaponName = "Angry Hampster";
    expected.Strength += 5;
    // The keys buy the weapon before the failure strikes, so the record in memory already differs
    // from player.dat and a skipped save would show.
    EXPECT_EQ(host.RunDoor("yk"
                           "r"
                           "k"
                           "ba"
                           "y"
                           "k",
                           c.Failure),
              c.ExitCode)
        << c.Name;
    EXPECT_EQ(EncodePlayerRecord(host.ReadPlayer(0)), EncodePlayerRecord(expected)) << c.Name;
    EXPECT_FALSE(host.Exists("host/player.daX")) << c.Name;
    EXPECT_TRUE(host.Door().Ended()) << c.Name;
    const std::vector<std::string> log = LogLines(host.ReadFile("ERROR.LOG"));
    ASSERT_EQ(log.size(), 8u) << c.Name;
    EXPECT_EQ(log[1], "Run-time error occurred") << c.Name;
    EXPECT_EQ(log[2], "Exitcode = " + std::to_string(c.ExitCode)) << c.Name;
    EXPECT_EQ(log[3], c.Description) << c.Name;
    // An exception brings no code address with it, so both parts are zero, unlike the read error
    // past the end of the file.
    EXPECT_EQ(log[5], "  Segment: 0000") << c.Name;
    EXPECT_EQ(log[6], "  Offset:  0000") << c.Name;
  }
}

// bank.dat on a full disk: every write to it fails with "Disk write error".
TEST(SaveOnExitTest, ABankSaveThatFailsIsLoggedAndTheBankedAmountStaysInHand) {
  // The two cases reach the failing save by different ways. Leaving the bank saves at once, and
  // that failure ends the run; with the line dropped inside the bank, SaveOnExit makes the first
  // attempt itself.
  const struct {
    const char* Name;
    std::string_view Keys;
  } cases[] = {
      {"leaving the bank",
       "yk"
       "u"
       "dh10\rk"
       "lk"},
      {"the line dropped in the bank",
       "yk"
       "u"
       "dh10\rk"},
  };
  for (const auto& c : cases) {
    HostFixture host;
    host.Remove("program/bank.dat");
    // The device reads as zeros and refuses each write for lack of space, so the bank opens with
    // an empty account and fails only when it is saved.
    ASSERT_EQ(::symlink("/dev/full", host.Path("program/bank.dat").c_str()), 0);
    const PlayerRecord before = host.ReadPlayer(0);
    EXPECT_EQ(host.RunDoor(c.Keys), 101) << c.Name;
    // Proves that the deposit took place; without it the unchanged record below would prove
    // nothing. In the text `5 is a colour code and 10 the amount.
    EXPECT_NE(host.Transcript().find("Thank you for your deposit of `510 `3hit points."),
              std::string::npos)
        << c.Name;
    const PlayerRecord after = host.ReadPlayer(0);
    // The deposit took 10 points from the hand. After the failed save the account holds 10 against
    // 0 on disk, and that difference of 10 is added back before the player's record is saved
    // alone.
    EXPECT_EQ(after.HitPoints, before.HitPoints) << c.Name;
    EXPECT_EQ(EncodePlayerRecord(after), EncodePlayerRecord(before)) << c.Name;
    EXPECT_FALSE(host.Exists("host/player.daX")) << c.Name;
    const std::vector<std::string> log = LogLines(host.ReadFile("ERROR.LOG"));
    ASSERT_EQ(log.size(), 8u) << c.Name;  // one entry: the failed save is not tried twice
    EXPECT_EQ(log[3], "I/O ERROR      :Disk write error") << c.Name;
  }
}

}  // namespace
}  // namespace quill
