// Many nodes at once and runs killed at every step, through the real QUILLABY.
#include <gtest/gtest.h>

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
