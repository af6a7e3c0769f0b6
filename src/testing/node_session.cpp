/*
 * Builds key scripts for market sessions, sets up nodes of a shared host directory to play them in
 * real processes, and works out what records they should leave. For a real run, SetUpNode writes
 * the node's files and StartNode then spawns the program with the key file as its input. For the
 * expected result, PredictSession plays the same keys in-process on a private copy of the files.
 * RecordsAt cuts one caller's pair of records out of the file bytes, so both sides can be
 * compared.
 */
#include "testing/node_session.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "testing/pty_terminal.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

// Every amount is typed as digits, a carriage return and a "k" for the pause after it. Variant 7
// deposits 10 hit points, 3 forest fights and 149 gold, and takes 2 hit points back.
std::string BankVisit(int variant) {
  auto amount = [](int value) { return std::to_string(value) + "\r" + "k"; };
  return "u"  // into the bank
         "dh" +
         amount(3 + variant % 20) +        // hit points
         "df" + amount(1 + variant % 5) +  // forest fights
         "du"
         "1\rk"  // all user fights
         "dg" +
         amount(100 + 7 * variant) +       // gold
         "wh" + amount(1 + variant % 3) +  // some hit points back
         "lk";                             // leave: the save
}

constexpr std::string_view kBeforeBank =
    "y "  // enter the market
    "r "
    "bay "
    "k "  // Rahkar's first animal
    "a "
    "bcy "
    "l "  // April's third outfit
    "ek"
    "bayyk"
    "lk"  // a hamburger with its add-on
    "ck"
    "bayk"
    "lk";  // a gem

// Gives the session something to change after the bank visit. The "n" stands where the earlier
// restaurant visit has "y" for the add-on.
constexpr std::string_view kAfterBank =
    "ek"
    "banyk"
    "lk";  // a hamburger alone

}  // namespace

std::string ShopSession(int variant, bool after_bank) {
  return std::string(kBeforeBank) + BankVisit(variant) + std::string(after_bank ? kAfterBank : "") +
         "gk";
}

std::string SamePlayerSession(int variant) {
  // Never 1, which is "all": what that moves depends on the record.
  auto amount = [](int value) { return std::to_string(value) + "\r" + "k"; };
  // The hit point deposit runs from 3 to 5 and 2 are withdrawn, so variant 1 deposits 4 and leaves
  // a net 2 in the bank.
  return "y "
         "ck"
         "bayk"
         "lk"  // a gem
         "u"
         "dh" +
         amount(3 + variant % 3) + "df" + amount(2) + "dg" + amount(50 + variant) + "wh" +
         amount(2) + "lk" + std::string(kLeaveTheMarket);
}

// These keys are an exact prefix of ShopSession for the same variant, so the two can be compared
// step by step.
std::string ShopSessionToBankLeave(int variant) {
  return std::string(kBeforeBank) + BankVisit(variant);
}

std::vector<PlayerRecord> RichPlayers(int count) {
  std::vector<PlayerRecord> players;
  for (int i = 0; i < count; ++i) {
    PlayerRecord player = SamplePlayer(static_cast<uint32_t>(1000 + i));
    player.Gold = 100000 + i;
    // Eight same-player sessions deposit at most 5 hit points each, 40 together, which is the
    // lowest value given here.
    player.HitPoints = static_cast<int16_t>(40 + i % 7);
    // Enough for every deposit of eight same-player sessions at once, each of which sees all of
    // them in hand.
    player.ForestFights = static_cast<int16_t>(100 + i % 7);
    // SamplePlayer encoded Raw before these fields changed, so it has to be encoded again to agree
    // with them.
    player.Raw = EncodePlayerRecord(player);
    players.push_back(player);
  }
  return players;
}

std::string PlayerFileOf(const std::vector<PlayerRecord>& players) {
  std::string bytes;
  for (const PlayerRecord& player : players) {
    const auto encoded = EncodePlayerRecord(player);
    bytes.append(encoded.begin(), encoded.end());
  }
  return bytes;
}

CallerRecords RecordsAt(const std::string& player_file, const std::string& bank_file, int index) {
  CallerRecords records;
  const size_t player_at = static_cast<size_t>(index) * kPlayerRecordSize;
  if (player_at + kPlayerRecordSize > player_file.size()) throw std::runtime_error("no player");
  std::copy_n(player_file.begin() + static_cast<std::ptrdiff_t>(player_at), kPlayerRecordSize,
              records.Player.begin());
  const size_t bank_at = static_cast<size_t>(index) * kBankRecordSize;
  // Bank starts as zeros and the copy stops at the end of the file, so a missing or partial record
  // reads as zero-filled. A player record past the end throws instead.
  for (size_t i = 0; i < kBankRecordSize && bank_at + i < bank_file.size(); ++i) {
    records.Bank[i] = static_cast<uint8_t>(bank_file[bank_at + i]);
  }
  return records;
}

CallerRecords PredictSession(const std::string& player_file, const std::string& bank_file,
                             int index, const std::string& keys) {
  // The fixture has its own temporary directory, so the real host's files stay untouched. RunDoor
  // plays node 1, the default node of WriteNodeInfo.
  HostFixture alone;
  alone.WriteFile("host/player.dat", player_file);
  alone.WriteFile("program/bank.dat", bank_file);
  alone.WriteNodeInfo(index, "Caller");
  alone.RunDoor(keys);
  return RecordsAt(alone.PlayerFileBytes(), alone.ReadFile("program/bank.dat"), index);
}

// Must come before StartNode, which takes its input from the key file. For node 1 it replaces the
// fixture's LOCAL node1.dat.
void SetUpNode(HostFixture& host, int node, int index, const std::string& keys) {
  host.WriteNodeInfo(index, "Caller " + std::to_string(node), node);
  host.WriteFile("host/node" + std::to_string(node) + ".dat",
                 "STDIO\r\nTELNET OFF\r\nINACTIVITY 0\r\n");
  host.WriteFile("keys." + std::to_string(node), keys);
}

// HostFixture puts only bank.dat and names.txt in the program directory, so the caller has to
// install QUILLABY there first.
std::vector<std::string> NodeCommand(const HostFixture& host, int node) {
  return {host.ProgramDir() + "/QUILLABY", std::to_string(node), host.HostDir()};
}

std::string NodeKeysPath(const HostFixture& host, int node) {
  return host.Path("keys." + std::to_string(node));
}

pid_t StartNode(const HostFixture& host, int node, int input_fd) {
  return SpawnChild(NodeCommand(host, node), host.Root(), NodeKeysPath(host, node),
                    host.Path("log." + std::to_string(node)), false, input_fd);
}

}  // namespace quill::testing
