#include "hostfiles/record_hold.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/program_end.h"
#include "doorkit/local_console.h"
#include "hostfiles/record_journal.h"
#include "hostfiles/run.h"
#include "testing/fake_clock.h"
#include "testing/host_fixture.h"

namespace quill {
namespace {

using testing::HostFixture;

std::string& Noted() {
  static std::string noted;
  return noted;
}

// A file system that takes no byte-range locks, as some network file systems.
struct NoLockFiles final : SystemFiles {
  int LockRange(int, off_t, off_t) override {
    errno = Refusal;
    return -1;
  }
  int Refusal = ENOLCK;
};

class RecordHoldTest : public ::testing::Test {
 protected:
  RecordHoldTest() {
    env_.Notes.Write = [](std::string_view text) { Noted() += std::string(text) + "\n"; };
    Noted().clear();
  }
  // A run of the player at `index`, as start-up sets it up.
  std::unique_ptr<quill::Run> RunOf(uint16_t index, Env& env) {
    auto run = std::make_unique<quill::Run>(env);
    run->HostDir = host_.HostDir();
    run->ProgramDir = host_.ProgramDir();
    run->PlayerIndex = index;
    return run;
  }
  // The lock another opening of player.dat finds on the bytes, as quill-records looks.
  flock LockOn(off_t start, off_t length) const {
    const int fd = ::open(host_.Path("host/player.dat").c_str(), O_RDONLY);
    flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
    ::close(fd);
    return probe;
  }

  HostFixture host_;
  testing::FakeClock clock_;
  SystemFiles files_;
  Env env_{clock_, files_};
  Console console_{env_};
};

// Held exactly on the caller's 236 bytes, as a write lock: a second opening for the same record
// waits its while and is refused, one for the next record is not; released, the record is the
// second's at once.
TEST_F(RecordHoldTest, ARecordIsHeldAgainstEveryOtherOpeningUntilReleased) {
  const std::string players = host_.PlayerFileBytes();
  const auto first = RunOf(1, env_);
  EXPECT_EQ(HoldRecord(*first), RecordHold::kHeld);
  EXPECT_EQ(clock_.Sleeps(), 0);
  const flock held = LockOn(0, 0);
  EXPECT_EQ(held.l_type, F_WRLCK);
  EXPECT_EQ(held.l_start, 236);
  EXPECT_EQ(held.l_len, 236);
  EXPECT_EQ(LockOn(0, 236).l_type, F_UNLCK) << "record 0 is free";
  EXPECT_EQ(LockOn(472, 236).l_type, F_UNLCK) << "record 2 is free";

  const auto second = RunOf(1, env_);
  EXPECT_EQ(HoldRecord(*second), RecordHold::kHeldElsewhere);
  EXPECT_EQ(clock_.NowMs(), kRecordHoldWaitMs);
  EXPECT_EQ(clock_.Sleeps(), kRecordHoldWaitMs / kRecordHoldPollMs);
  EXPECT_FALSE(second->HeldPlayerFile.has_value());
  EXPECT_NE(Noted().find("Player record 1 of " + host_.Path("host/player.dat") +
                         " is held by a run on another node"),
            std::string::npos)
      << Noted();
  EXPECT_FALSE(host_.Exists("host/player.daX")) << "no lock file is touched";
  EXPECT_EQ(host_.PlayerFileBytes(), players);

  const auto next_record = RunOf(2, env_);
  EXPECT_EQ(HoldRecord(*next_record), RecordHold::kHeld);

  ReleaseRecord(*first);
  EXPECT_EQ(LockOn(236, 236).l_type, F_UNLCK);
  const int sleeps = clock_.Sleeps();
  EXPECT_EQ(HoldRecord(*second), RecordHold::kHeld);
  EXPECT_EQ(clock_.Sleeps(), sleeps);
}

// A run that is just ending lets go during the wait: the waiting run takes the record then.
TEST_F(RecordHoldTest, ARunThatEndsDuringTheWaitHandsTheRecordOver) {
  const auto first = RunOf(0, env_);
  ASSERT_EQ(HoldRecord(*first), RecordHold::kHeld);
  clock_.OnSleep([&](int64_t now) {
    if (now >= 1000) ReleaseRecord(*first);
  });
  const auto second = RunOf(0, env_);
  EXPECT_EQ(HoldRecord(*second), RecordHold::kHeldAfterWait);
  EXPECT_EQ(clock_.NowMs(), 1000);
  EXPECT_TRUE(Noted().empty()) << Noted();
}

// Without a file by player.dat's name in either case (nothing, or a directory) nothing is held
// or opened, and no lock file touched; a name in upper case is the file, and the run's name for
// it from then on.
TEST_F(RecordHoldTest, WithoutAPlayerFileNothingIsHeldAndAnUpperCaseNameIsTheFile) {
  const std::string players = host_.PlayerFileBytes();
  host_.Remove("host/player.dat");
  const auto none = RunOf(1, env_);
  EXPECT_EQ(HoldRecord(*none), RecordHold::kNoFile);
  EXPECT_FALSE(none->HeldPlayerFile.has_value());
  ASSERT_EQ(::mkdir(host_.Path("host/player.dat").c_str(), 0755), 0);
  const auto directory = RunOf(1, env_);
  EXPECT_EQ(HoldRecord(*directory), RecordHold::kNoFile);
  EXPECT_FALSE(directory->HeldPlayerFile.has_value());
  EXPECT_FALSE(host_.Exists("host/player.daX"));
  EXPECT_EQ(clock_.Sleeps(), 0);

  ASSERT_EQ(::rmdir(host_.Path("host/player.dat").c_str()), 0);
  host_.WriteFile("host/PLAYER.DAT", players);
  const auto upper = RunOf(1, env_);
  EXPECT_EQ(HoldRecord(*upper), RecordHold::kHeld);
  EXPECT_EQ(upper->PlayerFile, host_.Path("host/PLAYER.DAT"));
  ReadPlayerRecord(*upper);
  EXPECT_EQ(EncodePlayerRecord(upper->Player), EncodePlayerRecord(testing::SamplePlayer(2)));
}

// Where the file system takes no byte-range locks the run goes on, holding nothing, and says so
// once; a second opening is not kept out.
TEST_F(RecordHoldTest, WithoutByteRangeLocksTheRunGoesOnAndSaysSo) {
  for (const int refusal : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    NoLockFiles files;
    files.Refusal = refusal;
    Env env{clock_, files};
    env.Notes.Write = env_.Notes.Write;
    Noted().clear();
    const auto run = RunOf(1, env);
    EXPECT_EQ(HoldRecord(*run), RecordHold::kNoByteLocks) << refusal;
    EXPECT_EQ(clock_.Sleeps(), 0) << refusal;
    EXPECT_NE(Noted().find("the file system takes no byte-range locks"), std::string::npos)
        << Noted();
    EXPECT_EQ(Noted().find('\n'), Noted().size() - 1) << "one note: " << Noted();
    EXPECT_EQ(HoldRecord(*RunOf(1, env)), RecordHold::kNoByteLocks) << refusal;
  }
}

// player.dat replaced by another file during the run (a new file renamed over it): reading or
// saving the record through its path would be under no hold of this run. Each is run-time error
// 5 with a note that says why, and the new file is not written.
TEST_F(RecordHoldTest, APlayerFileReplacedDuringTheRunIsNeverWritten) {
  host_.WriteFile("program/bank.dat", "");
  const auto run = RunOf(1, env_);
  ASSERT_EQ(HoldRecord(*run), RecordHold::kHeld);
  ReadPlayerRecord(*run);
  ReadBankRecord(*run);
  const std::string players = host_.PlayerFileBytes();
  host_.WriteFile("host/player.new", players);
  ASSERT_EQ(
      std::rename(host_.Path("host/player.new").c_str(), host_.Path("host/player.dat").c_str()), 0);
  run->Player.Gold -= 10;
  run->BankAccount.BankHitPoints += 5;
  const struct {
    const char* Name;
    std::function<void()> Step;
  } steps[] = {
      {"the read", [&] { ReadPlayerRecord(*run); }},
      {"the bank's save", [&] { SaveRecords(*run, ConsoleNoteWriter(console_)); }},
      {"the end's save", [&] { SavePlayerRecord(*run, ConsoleNoteWriter(console_)); }},
  };
  for (const auto& step : steps) {
    Noted().clear();
    EXPECT_EQ(RunProgram([&](ExitProcedures&) { step.Step(); }), 5) << step.Name;
    EXPECT_NE(Noted().find("it was replaced by another file during the run"), std::string::npos)
        << step.Name << ": " << Noted();
    EXPECT_EQ(host_.PlayerFileBytes(), players) << step.Name;
    EXPECT_EQ(host_.ReadFile("program/bank.dat"), "") << step.Name;
    host_.Remove("host/player.daX");
    host_.Remove("program/bank.daX");
  }
}

}  // namespace
}  // namespace quill
