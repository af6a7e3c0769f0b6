// Kill at every step, by hand: quill_kill [--every] [--parallel N] kills the real QUILLABY at
// system calls of a whole session (around each record write and a spread over the rest, or
// with --every at every one), runs the same player again after each, and says what was lost.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/kill_sweep.h"

int main(int argc, char** argv) {
  quill::testing::KillSweepOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--every") == 0) {
      options.EveryCall = true;
    } else if (std::strcmp(argv[i], "--parallel") == 0 && i + 1 < argc) {
      options.Parallel = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: quill_kill [--every] [--parallel N]\n");
      return 2;
    }
  }
  const quill::testing::KillSweepReport report = quill::testing::RunKillSweep(options);
  std::printf("session: %lld system calls, %zu of them write or sync a record or the journal\n",
              static_cast<long long>(report.Calls), report.RecordWrites.size());
  std::printf("kill points tried: %d; the slowest next run %lld ms\n", report.Points,
              static_cast<long long>(report.SlowestNextMs));
  for (const auto& [state, count] : report.Outcomes) {
    std::printf("  %4d left the records %s\n", count, state.c_str());
  }
  for (const std::string& fault : report.Faults) std::printf("FAULT %s\n", fault.c_str());
  std::printf("%s\n", report.Faults.empty() ? "nothing lost" : "records lost");
  return report.Faults.empty() ? 0 : 1;
}
