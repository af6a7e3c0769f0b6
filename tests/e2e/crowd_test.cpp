// Many nodes at once on one host directory: every run ends, however the lock files change
// hands. A run that takes a lock while another waits for it, and ends without removing it (the
// bank's lock stays where the bank was not visited), must not keep the waiting run for ever.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testing/host_fixture.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"

namespace quill::testing {
namespace {

TEST(CrowdTest, RunsStartedAtOnceOnOneHostDirectoryAllEndAndSave) {
  constexpr int kRuns = 48;
  HostFixture host;
  std::vector<PlayerRecord> players;
  for (int i = 0; i < kRuns; ++i) players.push_back(SamplePlayer(static_cast<uint32_t>(i + 1)));
  host.WritePlayers(players);
  const std::string before = host.PlayerFileBytes();
  for (int node = 1; node <= kRuns; ++node) {
    host.WriteNodeInfo(node - 1, "Caller", node);
    host.WriteFile("host/node" + std::to_string(node) + ".dat", "STDIO\r\n");
  }
  const std::string door = InstallBinary(host.ProgramDir());
  std::vector<std::unique_ptr<PipedProgram>> runs;
  for (int node = 1; node <= kRuns; ++node) {
    runs.push_back(std::make_unique<PipedProgram>(
        std::vector<std::string>{door, std::to_string(node), host.HostDir()}, host.Root()));
    runs.back()->Send("n ");  // no, and the key at the MORE
  }
  for (int node = 1; node <= kRuns; ++node) {
    EXPECT_EQ(runs[node - 1]->WaitExit(120000), 0) << "node " << node;
  }
  // Each run wrote its own record back as it read it: none torn, none zeroed.
  EXPECT_EQ(host.PlayerFileBytes(), before);
  EXPECT_FALSE(host.Exists("host/player.daX"));
}

}  // namespace
}  // namespace quill::testing
