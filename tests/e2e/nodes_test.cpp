// Many nodes at once and runs killed at every step, through the real QUILLABY.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "testing/host_fixture.h"
#include "testing/kill_sweep.h"
#include "testing/node_stress.h"

namespace quill::testing {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(NodesTest, ThirtyTwoNodesAtOnceKeepEveryRecordAndEndInTime) {
  const NodeStressReport report = RunNodeStress(32);
  std::printf("32 nodes: all ended in %lld ms, the slowest run %lld ms, bound %lld ms\n",
              static_cast<long long>(report.AllMs), static_cast<long long>(report.SlowestMs),
              static_cast<long long>(report.BoundMs));
  EXPECT_TRUE(report.Faults.empty()) << Lines(report.Faults);
}

// One player on two and on eight nodes at once, as a BBS that lets one user on twice: the node
// that holds the record plays (held in the market until the others have ended), every other is
// refused and writes nothing, and the records are what the one session leaves.
TEST(NodesTest, OnePlayerOnSeveralNodesAtOncePlaysOnceAndTurnsTheOthersAway) {
  const struct { int Nodes, PerPlayer; } cases[] = {{12, 2}, {16, 8}};
  for (const auto& c : cases) {
    const NodeStressReport report = RunNodeStress(c.Nodes, c.PerPlayer);
    std::printf("%d nodes, %d for each player: %d refused, all ended in %lld ms, bound %lld ms\n",
                c.Nodes, c.PerPlayer, report.Refused, static_cast<long long>(report.AllMs),
                static_cast<long long>(report.BoundMs));
    EXPECT_EQ(report.Refused, c.Nodes - c.Nodes / c.PerPlayer) << c.PerPlayer;
    EXPECT_TRUE(report.Faults.empty()) << c.PerPlayer << " for each player:\n"
                                       << Lines(report.Faults);
  }
}

// The check itself, on programs in QUILLABY's place that are no run of the module: one that
// ends at once saying nothing, and one that turns every node away and notes none of it. Each is
// named for what it did.
TEST(NodesTest, TheSamePlayerCheckNamesANodeEndedUnrefusedAndARefusalNotNoted) {
  ::signal(SIGPIPE, SIG_IGN);  // a player's last keys may be typed after its node has ended
  const struct {
    const char* Name;
    const char* Script;
    const char* Fault;
  } cases[] = {
      {"ends at once", "exit 0\n", "ended early, not refused"},
      {"turns every node away unnoted", "echo 'You are already in the market on another node.'\n",
       "refusals noted in QUILLABY.LOG"},
  };
  const char* const programs = std::getenv("QUILL_TEST_PROGRAMS");
  const std::string saved = programs != nullptr ? programs : "";
  for (const auto& c : cases) {
    HostFixture fake;
    fake.WriteFile("program/QUILLABY", std::string("#!/bin/sh\n") + c.Script);
    ::setenv("QUILL_TEST_PROGRAMS", fake.ProgramDir().c_str(), 1);
    const NodeStressReport report = RunNodeStress(4, 2);
    if (programs != nullptr) {
      ::setenv("QUILL_TEST_PROGRAMS", saved.c_str(), 1);
    } else {
      ::unsetenv("QUILL_TEST_PROGRAMS");
    }
    EXPECT_NE(Lines(report.Faults).find(c.Fault), std::string::npos) << c.Name << ":\n"
                                                                     << Lines(report.Faults);
  }
}

TEST(NodesTest, ARunKilledAtAnyStepLeavesWholeRecordsThatTheNextRunKeeps) {
  KillSweepReport report = RunKillSweep({});
  std::printf("%lld calls, %zu record writes, %d kill points: ",
              static_cast<long long>(report.Calls), report.RecordWrites.size(), report.Points);
  for (const auto& [state, count] : report.Outcomes) std::printf("%d %s; ", count, state.c_str());
  std::printf("\n");
  EXPECT_TRUE(report.Faults.empty()) << Lines(report.Faults);
  // Both saves were hit: some kills leave the bank visit saved, some the whole session.
  EXPECT_GT(report.Outcomes["as after the bank visit"], 0);
  EXPECT_GT(report.Outcomes["as after the whole session"], 0);
  EXPECT_GT(report.Outcomes["as before the run"], 0);
}

}  // namespace
}  // namespace quill::testing
