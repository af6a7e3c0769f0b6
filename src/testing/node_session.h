// Real QUILLABY processes on one host directory, each on a node of its own with its keys typed
// ahead in a file (STDIO mode), and what their sessions should leave in the two files: the same
// keys played in-process on the scripted door, on a copy of the files, one node alone.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"
#include "testing/host_fixture.h"

namespace quill::testing {

// A session through the pet shop, the clothes shop, the restaurant, the rare items shop and the
// bank (a deposit of each counted kind and of gold, a withdrawal), varied by `variant`; with
// `after_bank`, one more purchase between leaving the bank and leaving the market.
std::string ShopSession(int variant, bool after_bank = false);
// A session for one player on several nodes at once: a gem, then the bank (a few hit points,
// forest fights and gold deposited, some hit points back), then out of the market with the last
// two keys, kLeaveTheMarket.
std::string SamePlayerSession(int variant);
constexpr std::string_view kLeaveTheMarket = "gk";
// The same session's keys up to and with leaving the bank; the line drops after them.
std::string ShopSessionToBankLeave(int variant);

struct CallerRecords {
  std::array<uint8_t, kPlayerRecordSize> Player{};
  std::array<uint8_t, kBankRecordSize> Bank{};
  bool operator==(const CallerRecords&) const = default;
};

// The caller's records after the keys, played in-process for the player at `index` on copies of
// player.dat and bank.dat.
CallerRecords PredictSession(const std::string& player_file, const std::string& bank_file,
                             int index, const std::string& keys);
// The records at `index` in the two files' bytes (zeros past bank.dat's end).
CallerRecords RecordsAt(const std::string& player_file, const std::string& bank_file, int index);

// Node `node` of the host plays the player at `index` with these keys: info.<node>,
// node<node>.dat (STDIO, no telnet, no inactivity limit) and the keys in keys.<node>.
void SetUpNode(HostFixture& host, int node, int index, const std::string& keys);
// The command line that runs the installed QUILLABY for that node, and its keys file.
std::vector<std::string> NodeCommand(const HostFixture& host, int node);
std::string NodeKeysPath(const HostFixture& host, int node);
// Starts the node's run: keys from its file (or from input_fd, a pipe the test types into),
// output to log.<node> in the host's root.
pid_t StartNode(const HostFixture& host, int node, int input_fd = -1);
// What a run for a caller whose record another node's run holds says, and nothing else.
constexpr std::string_view kAlreadyInTheMarket = "You are already in the market on another node.";

// Players for a host with `count` records: random bytes where the module reads nothing, gold
// enough for every purchase of a session, and hit points and forest fights enough for eight
// same-player sessions at once.
std::vector<PlayerRecord> RichPlayers(int count);
std::string PlayerFileOf(const std::vector<PlayerRecord>& players);

}  // namespace quill::testing
