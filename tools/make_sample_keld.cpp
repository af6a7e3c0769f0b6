// make-sample-keld: writes a sample KELD directory, to try the module before KELD is there (and
// for scripts/demo and scripts/serve): player.dat with five players, info.1 naming one of them as
// the caller on node 1, node1.dat in LOCAL mode, an empty daily news file lognow.txt and a module
// list 3rdparty.dat holding another module; beside them, to copy over node1.dat, examples of a
// caller on standard input and output (node1-stdio.dat) and on a socket (node1-socket.dat) and
// the DOOR32.SYS both name; and, where there is none, an empty bank.dat beside the program (the
// directory this tool lies in, where QUILLABY is installed).
//
//   make-sample-keld <directory> [the caller's record, 0-4, default 0]
//
// It never writes over a KELD directory: a directory that holds any of these files already is
// refused, and an existing bank.dat is left as it is. What it cannot write it names, with the
// system's reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_case.h"
#include "base/program_dir.h"
#include "hostfiles/player_record.h"

namespace {

struct DemoPlayer {
  const char* Name;  // the display name in info.1
  bool Female;
  int16_t Level;
  int32_t Gold;
  int32_t BankGold;
  int16_t Gems;
  int16_t Kids;
  bool Horse;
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
  player.MaxHitPoints = static_cast<int16_t>(20 + 15 * demo.Level);
  player.HitPoints = static_cast<int16_t>(player.MaxHitPoints - 7);
  player.WeaponNumber = 0;
  player.WeaponName = "Foul Language";
  player.ForestFights = 12;
  player.PlayerFights = 3;
  player.Gold = demo.Gold;
  player.BankGold = demo.BankGold;
  player.Defense = static_cast<int16_t>(2 * demo.Level);
  player.Strength = static_cast<int16_t>(10 + 5 * demo.Level);
  player.Charm = static_cast<int16_t>(demo.Level + 3);
  player.Level = demo.Level;
  player.ArmorName = "YOU'RE NAKED!!!!";
  player.ArmorNumber = 0;
  player.Gems = demo.Gems;
  player.Experience = 250 * demo.Level * demo.Level;
  player.Sex = demo.Female ? quill::kFemale : 0;
  player.HasHorse = demo.Horse ? 1 : 0;
  player.Kids = demo.Kids;
  return player;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "make-sample-keld: cannot %s %s: %s\n", what.c_str(), path.c_str(),
               std::strerror(errno));
  std::exit(1);
}

void WriteFile(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("write", path);
  for (size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write", path);
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) Fail("write", path);
}

// The fourteen lines the host game writes for the caller; line 1 the record number, line 6 the
// display name.
std::string NodeInfo(int index, const DemoPlayer& caller) {
  const std::vector<std::string> lines = {std::to_string(index),
                                          "1",
                                          "Demo Caller",
                                          caller.Name,
                                          "3",
                                          caller.Name,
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

bool Exists(const std::string& path) {
  quill::SystemFiles files;
  struct stat info;
  return ::stat(quill::ResolveFileCase(files, path).c_str(), &info) == 0;
}

constexpr int kPlayerCount = static_cast<int>(std::size(kPlayers));

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: make-sample-keld <directory> [0-%d]\n"
               "Writes a sample KELD directory to try QUILLABY in: player.dat, info.1,\n"
               "node1.dat (LOCAL), lognow.txt and 3rdparty.dat, and as examples to copy over\n"
               "node1.dat, node1-stdio.dat and node1-socket.dat with the DOOR32.SYS they name.\n"
               "An empty bank.dat goes beside the program if there is none.\n"
               "The number picks node 1's caller, a record of the sample player.dat:\n",
               kPlayerCount - 1);
  for (int i = 0; i < kPlayerCount; ++i) {
    const DemoPlayer& player = kPlayers[i];
    std::fprintf(to, "  %d  %s, level %d, %d gold%s\n", i, player.Name, player.Level, player.Gold,
                 i == 0 ? " (the default)" : "");
  }
}

// A DOOR32.SYS as Synchronet writes it for a door on standard input and output: comm type 0,
// no handle, the caller's real name and alias, 60 minutes, ANSI, node 1.
std::string Door32Sys(const DemoPlayer& caller) {
  return std::string("0\r\n-1\r\n115200\r\nSample BBS\r\n1\r\n") + caller.Name + " Sample\r\n" +
         caller.Name + "\r\n100\r\n60\r\n1\r\n1\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  const int caller = argc > 2 ? std::atoi(argv[2]) : 0;
  if (argc < 2 || argc > 3 || argv[1][0] == '-' || caller < 0 || caller >= kPlayerCount ||
      (argc > 2 && !std::isdigit(static_cast<unsigned char>(argv[2][0])))) {
    PrintUsage(stderr);
    return 2;
  }
  std::string host = argv[1];
  if (host.back() != '/') host += '/';
  const std::optional<std::string> program_dir = quill::ExecutableDirectory(argv[0]);
  if (!program_dir) {
    std::fprintf(stderr, "make-sample-keld: cannot tell the directory this program is in\n");
    return 1;
  }
  const std::string program = *program_dir + "/";
  for (const char* name : {"player.dat", "info.1", "node1.dat", "lognow.txt", "3rdparty.dat",
                           "node1-stdio.dat", "node1-socket.dat", "DOOR32.SYS"}) {
    if (Exists(host + name)) {
      std::fprintf(stderr,
                   "make-sample-keld: %s%s is there already; this tool writes only into a "
                   "directory without KELD's files\n",
                   host.c_str(), name);
      return 1;
    }
  }
  if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) Fail("make the directory", host);

  std::string players;
  for (const DemoPlayer& demo : kPlayers) {
    const auto bytes = quill::EncodePlayerRecord(RecordOf(demo));
    players.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  WriteFile(host + "player.dat", players);
  WriteFile(host + "info.1", NodeInfo(caller, kPlayers[caller]));
  const std::string caller_name = kPlayers[caller].Name;
  WriteFile(host + "node1.dat",
            "; The door kit's settings for node 1: the caller sits at this terminal.\r\n"
            "LOCAL\r\n"
            "NAME " +
                caller_name + "  ; on the status line, where no drop file names the caller\r\n");
  WriteFile(host + "DOOR32.SYS", Door32Sys(kPlayers[caller]));
  WriteFile(host + "node1-stdio.dat",
            "; An example: the BBS relays the caller on standard input and output and speaks\r\n"
            "; telnet itself (Synchronet's Standard I/O, ENiGMA's and WWIV's stdio doors).\r\n"
            "; Copy it over node1.dat; the drop file's path is your BBS's.\r\n"
            "STDIO\r\n"
            "TELNET OFF\r\n"
            "DROPFILE " +
                host + "DOOR32.SYS\r\n" + "CHARSET CP437\r\n");
  WriteFile(host + "node1-socket.dat",
            "; An example: the BBS leaves the caller's telnet connection open on descriptor 3\r\n"
            "; (Mystic; Synchronet's Socket I/O with TELNET OFF, since it does the telnet).\r\n"
            "; Copy it over node1.dat; the descriptor and the drop file's path are your BBS's.\r\n"
            "SOCKET 3\r\n"
            "TELNET ON\r\n"
            "DROPFILE " +
                host + "DOOR32.SYS\r\n");
  WriteFile(host + "lognow.txt", "");
  // Another module of the host game, so that registration has a list to add to.
  WriteFile(host + "3rdparty.dat",
            "/opt/keld/bonefair/BONEFAIR * " + host + "\r\n`2The Bone Fair\r\n");
  const bool new_bank = !Exists(program + "bank.dat");
  if (new_bank) WriteFile(program + "bank.dat", "");
  std::printf(
      "A sample KELD directory in %s: player.dat (%d players), info.1 (node 1's caller: "
      "%s), node1.dat (LOCAL), lognow.txt, 3rdparty.dat; node1-stdio.dat, node1-socket.dat and "
      "DOOR32.SYS as examples.\n%s %sbank.dat.\n",
      host.c_str(), kPlayerCount, kPlayers[caller].Name,
      new_bank ? "An empty bank beside the program:" : "The bank as it was:", program.c_str());
  return 0;
}
