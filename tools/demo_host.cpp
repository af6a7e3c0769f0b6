// Writes a demo host game directory for scripts/demo: player.dat with a handful of players,
// info.1 naming one of them as the caller on node 1, node1.dat in local mode, an empty daily
// news file and a module list; and an empty bank.dat in the program directory.
//
//   demo_host <host dir> <program dir> [caller's record number, default 0]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/player_record.h"

namespace {

struct DemoPlayer {
  const char* name;  // the display name in info.1
  bool female;
  int16_t level;
  int32_t gold;
  int32_t bank_gold;
  int16_t gems;
  int16_t kids;
  bool horse;
};

constexpr DemoPlayer kPlayers[] = {
    {"Gwendolyn", true, 4, 2500, 800, 2, 0, false},
    {"Barak", false, 1, 120, 0, 0, 0, false},
    {"Mirelle", true, 9, 48000, 15000, 6, 2, true},
    {"Thorgrim", false, 12, 250000, 90000, 11, 4, true},
    {"Pip", false, 2, 0, 0, 0, 0, false},
};

quill::PlayerRecord RecordOf(const DemoPlayer& demo) {
  quill::PlayerRecord player;
  player.MaxHitPoints = static_cast<int16_t>(20 + 15 * demo.level);
  player.HitPoints = static_cast<int16_t>(player.MaxHitPoints - 7);
  player.WeaponNumber = 0;
  player.WeaponName = "Foul Language";
  player.ForestFights = 12;
  player.PlayerFights = 3;
  player.Gold = demo.gold;
  player.BankGold = demo.bank_gold;
  player.Defense = static_cast<int16_t>(2 * demo.level);
  player.Strength = static_cast<int16_t>(10 + 5 * demo.level);
  player.Charm = static_cast<int16_t>(demo.level + 3);
  player.Level = demo.level;
  player.ArmorName = "YOU'RE NAKED!!!!";
  player.ArmorNumber = 0;
  player.Gems = demo.gems;
  player.Experience = 250 * demo.level * demo.level;
  player.Sex = demo.female ? quill::kFemale : 0;
  player.HasHorse = demo.horse ? 1 : 0;
  player.Kids = demo.kids;
  return player;
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "demo_host: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// The fourteen lines the host game writes for the caller; line 1 the record number, line 6 the
// display name.
std::string NodeInfo(int index, const DemoPlayer& caller) {
  const std::vector<std::string> lines = {std::to_string(index),
                                          "1",
                                          "Demo Caller",
                                          caller.name,
                                          "3",
                                          caller.name,
                                          "Demo Village",
                                          "555-0100",
                                          "1",
                                          "60",
                                          "0",
                                          "ANSI",
                                          "Node 1",
                                          "KELD demo"};
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return content;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kPlayerCount = static_cast<int>(std::size(kPlayers));
  const int caller = argc > 3 ? std::atoi(argv[3]) : 0;
  if (argc < 3 || argc > 4 || caller < 0 || caller >= kPlayerCount) {
    std::fprintf(stderr, "usage: demo_host <host dir> <program dir> [0-%d]\n", kPlayerCount - 1);
    return 2;
  }
  const std::string host = std::string(argv[1]) + "/";
  const std::string program = std::string(argv[2]) + "/";

  std::string players;
  for (const DemoPlayer& demo : kPlayers) {
    const auto bytes = quill::EncodePlayerRecord(RecordOf(demo));
    players.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  WriteFile(host + "player.dat", players);
  WriteFile(host + "info.1", NodeInfo(caller, kPlayers[caller]));
  WriteFile(host + "node1.dat",
            "; The door kit's settings for node 1: the caller sits here.\r\nLOCAL\r\n");
  WriteFile(host + "lognow.txt", "");
  // Another module of the host game, so that registration has a list to add to.
  WriteFile(host + "3rdparty.dat",
            "/opt/keld/bonefair/BONEFAIR * " + host + "\r\n`2The Bone Fair\r\n");
  WriteFile(program + "bank.dat", "");
  return 0;
}
