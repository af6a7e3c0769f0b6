// Many nodes at once and runs killed at every step, through the real QUILLABY.
#include <gtest/gtest.h>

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
              static_cast<long long>(report.all_ms), static_cast<long long>(report.slowest_ms),
              static_cast<long long>(report.bound_ms));
  EXPECT_TRUE(report.faults.empty()) << Lines(report.faults);
  EXPECT_LE(report.slowest_ms, report.bound_ms);
}

}  // namespace
}  // namespace quill::testing
