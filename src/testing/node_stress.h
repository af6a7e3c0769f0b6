// Many nodes at once: N real QUILLABY processes started together on one player.dat and one
// bank.dat that is shorter than their records, each its own node and player (or several nodes
// for each player, of which one plays), each playing a session through several shops and the
// bank. Afterwards every
// caller's two records must be what its session played alone predicts, every other record byte for
// byte as it was, no lock file and no journal entry left, and every process ended within the bound
// below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill::testing {

struct NodeStressReport {
  int Nodes = 0;
  int64_t BoundMs = 0;              // the most any run may take
  int64_t SlowestMs = 0;            // the slowest run
  int64_t AllMs = 0;                // from the first start to the last end
  int Refused = 0;                  // nodes turned away: their player was on another node
  std::vector<std::string> Faults;  // empty when all is as predicted
};

// The bound: every run takes five locks, and each lock file that any run creates can cost any
// waiter at most one round of nine 50 ms polls; plus time for the sessions' own work.
int64_t NodeStressBoundMs(int nodes);

// nodes_per_player 1: each node its own player, each session through every shop. More: that
// many nodes at once for each player (a BBS that lets one user on twice), each typing
// SamePlayerSession; the node that holds the player's record stays in the market until the
// others have ended. Exactly one node of each player must play, every other be refused (its
// line says so, QUILLABY.LOG notes it, exit code 0), and each player's records be what the one
// session leaves, the totals in hand and in the bank of each kind those of the start less what
// was bought.
NodeStressReport RunNodeStress(int nodes, int nodes_per_player = 1);

}  // namespace quill::testing
