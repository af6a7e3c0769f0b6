// Many nodes at once, by hand: quill_stress [N] [--same-player K] (N default 32, at most 256)
// runs N real QUILLABY processes together on one host directory and says whether every record
// came out as predicted; with --same-player, K nodes (2 to 8) start for each player at once, of
// which one must play and the others be refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/node_stress.h"

int main(int argc, char** argv) {
  const int nodes = argc > 1 ? std::atoi(argv[1]) : 32;
  int per_player = 1;
  if (argc == 4 && std::strcmp(argv[2], "--same-player") == 0) per_player = std::atoi(argv[3]);
  if (nodes < 1 || nodes > 256 || (argc != 4 && argc > 2) || (argc == 4 && per_player < 2) ||
      per_player > 8 || per_player > nodes) {
    std::fprintf(
        stderr, "usage: quill_stress [nodes, 1 to 256] [--same-player nodes per player, 2 to 8]\n");
    return 2;
  }
  const quill::testing::NodeStressReport report = quill::testing::RunNodeStress(nodes, per_player);
  std::printf(
      "nodes %d, %d for each player, %d refused: all ended in %lld ms, the slowest run %lld ms, "
      "bound %lld ms\n",
      report.Nodes, per_player, report.Refused, static_cast<long long>(report.AllMs),
      static_cast<long long>(report.SlowestMs), static_cast<long long>(report.BoundMs));
  for (const std::string& fault : report.Faults) std::printf("FAULT %s\n", fault.c_str());
  std::printf("%s\n", report.Faults.empty() ? "every record as predicted" : "records lost");
  return report.Faults.empty() ? 0 : 1;
}
