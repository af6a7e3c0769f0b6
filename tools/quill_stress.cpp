// Many nodes at once, by hand: quill_stress [N] (default 32, at most 256) runs N real QUILLABY
// processes together on one host directory and says whether every record came out as predicted.
#include <cstdio>
#include <cstdlib>

#include "testing/node_stress.h"

int main(int argc, char** argv) {
  const int nodes = argc > 1 ? std::atoi(argv[1]) : 32;
  if (nodes < 1 || nodes > 256) {
    std::fprintf(stderr, "usage: quill_stress [nodes, 1 to 256]\n");
    return 2;
  }
  const quill::testing::NodeStressReport report = quill::testing::RunNodeStress(nodes);
  std::printf("nodes %d: all ended in %lld ms, the slowest run %lld ms, bound %lld ms\n",
              report.nodes, static_cast<long long>(report.all_ms),
              static_cast<long long>(report.slowest_ms), static_cast<long long>(report.bound_ms));
  for (const std::string& fault : report.faults) std::printf("FAULT %s\n", fault.c_str());
  std::printf("%s\n", report.faults.empty() ? "every record as predicted" : "records lost");
  return report.faults.empty() ? 0 : 1;
}
