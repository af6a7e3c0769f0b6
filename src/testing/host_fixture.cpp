/*
 * Builds a throwaway directory tree with a host side and a program side, fills it with a playable
 * default state, and plays door mode against it inside the test process. Tests change the files
 * through the write methods, call RunDoor, then read the records back or look at the transcript.
 * All file access goes through Path, so relative names stay tied to the one temporary root that
 * the destructor deletes. Two further helpers put unreadable files or planted links where the
 * module expects its own, and PlantedTargetsUntouched is asked afterwards whether a run wrote
 * through such a link.
 */
#include "testing/host_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/clock.h"
#include "base/program_end.h"
#include "hostfiles/host_paths.h"
#include "market/market_square.h"
#include "startup/save_on_exit.h"
#include "startup/startup.h"
#include "testing/scripted_door.h"

namespace quill::testing {

// The standard fixes the output of mt19937, so a seed gives the same record on every platform. The
// record is decoded from random bytes first and the named fields are overwritten after, which
// leaves the random filler in whatever the assignments do not cover.
PlayerRecord SamplePlayer(uint32_t seed) {
  std::mt19937 random(seed);
  std::array<uint8_t, kPlayerRecordSize> bytes;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  PlayerRecord player = DecodePlayerRecord(bytes);
  player.HitPoints = 40;
  player.MaxHitPoints = 50;
  player.WeaponNumber = 0;
  player.WeaponName = "Foul Language";
  player.ForestFights = 10;
  player.PlayerFights = 3;
  player.Gold = 1000;
  player.BankGold = 0;
  player.Defense = 10;
  player.Strength = 20;
  player.Charm = 5;
  player.Level = 3;
  player.ArmorName = "YOU'RE NAKED!!!!";
  player.ArmorNumber = 0;
  player.Gems = 0;
  player.Experience = 100;
  player.Sex = 0;
  player.HasHorse = 0;
  player.Kids = 0;
  // The raw bytes must agree with the fields, so that an unchanged run writes them back as is.
  player.Raw = EncodePlayerRecord(player);
  return player;
}

// The match includes the backtick codes, so the transcript must hold them as written. The result
// is a view into the caller's text, which has to outlive it; it is also empty when the prompt is
// the last thing in the transcript.
std::string_view AfterSquarePrompt(std::string_view transcript) {
  constexpr std::string_view kSquarePrompt = "What do you wish to do? [`5G`2]:`% ";
  const size_t at = transcript.find(kSquarePrompt);
  return at == std::string_view::npos ? std::string_view()
                                      : transcript.substr(at + kSquarePrompt.size());
}

HostFixture::HostFixture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-XXXXXX").string();
  // mkdtemp replaces the six X characters inside the string itself, so pattern holds the real
  // directory name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  host_dir_ = root_ + "/host/";
  program_dir_ = root_ + "/program";
  std::filesystem::create_directories(host_dir_);
  std::filesystem::create_directories(program_dir_);
  WritePlayers({SamplePlayer(1), SamplePlayer(2), SamplePlayer(3)});
  // Record 0 on the default node 1 matches the node1.dat written next and the node "1" that
  // RunDoor passes.
  WriteNodeInfo(0, "Tester");
  WriteFile("host/node1.dat", "LOCAL\r\n");
  WriteFile("host/lognow.txt", "");
  WriteFile("program/bank.dat", "");
  std::filesystem::copy_file(std::string(QUILL_SOURCE_DIR) + "/data/names.txt",
                             program_dir_ + "/names.txt");
}

HostFixture::~HostFixture() {
  std::error_code ignored;
  // The error_code form reports failure without throwing, as a destructor must. Links left in the
  // tree are removed themselves and not followed, so a link to /dev/zero does no harm here.
  std::filesystem::remove_all(root_, ignored);
}

std::string HostFixture::Path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

// Replaces the whole file; the parent directory must exist already. Opening follows a symbolic
// link, so PlaceBadFile removes whatever stands at the path before it writes there.
void HostFixture::WriteFile(std::string_view relative, std::string_view content) const {
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + Path(relative));
}

std::string HostFixture::ReadFile(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path(relative));
  std::ostringstream content;
  // For an empty file this insertion sets failbit on content, but str() still returns the empty
  // string, so an empty file reads as empty and does not throw.
  content << in.rdbuf();
  return content.str();
}

bool HostFixture::Exists(std::string_view relative) const {
  struct stat info;
  // lstat looks at the link itself, so a link that leads nowhere still counts as existing.
  return ::lstat(Path(relative).c_str(), &info) == 0;
}

void HostFixture::Remove(std::string_view relative) const { ::unlink(Path(relative).c_str()); }

const char* BadFileName(BadFile kind) {
  switch (kind) {
    case BadFile::kFifo:
      return "a FIFO";
    case BadFile::kLinkToDevZero:
      return "a link to /dev/zero";
    case BadFile::kDirectory:
      return "a directory";
    case BadFile::kOneByteTooMany:
      return "one byte too many";
  }
  // Reached only for a value outside the enumerators; without a default label, compilers can warn
  // when a new kind has no case.
  return "?";
}

void HostFixture::PlaceBadFile(std::string_view relative, BadFile kind, size_t bound) const {
  const std::string path = Path(relative);
  // mkfifo, symlink and mkdir all fail on a path that exists, so the old entry goes first, whole
  // tree included if it is a directory.
  std::filesystem::remove_all(path);
  bool made = true;
  switch (kind) {
    case BadFile::kFifo:
      made = ::mkfifo(path.c_str(), 0666) == 0;
      break;
    case BadFile::kLinkToDevZero:
      made = ::symlink("/dev/zero", path.c_str()) == 0;
      break;
    case BadFile::kDirectory:
      made = ::mkdir(path.c_str(), 0777) == 0;
      break;
    case BadFile::kOneByteTooMany:
      // A bound of 10 gives a file of 11 bytes. WriteFile throws by itself on failure, so made
      // stays true in this case.
      WriteFile(relative, std::string(bound + 1, '1'));
      break;
  }
  if (!made)
    throw std::runtime_error("cannot make " + std::string(BadFileName(kind)) + " at " + path);
}

const char* PlantedLinkName(PlantedLink kind) {
  return kind == PlantedLink::kToAnothersFile ? "a link to another's file" : "a link to nowhere";
}

namespace {
constexpr std::string_view kAnothersFile = "planted/anothers";
constexpr std::string_view kNowhere = "planted/nowhere";
constexpr std::string_view kAnothersContent = "another user's file, not the module's\n";
}  // namespace

void HostFixture::PlantLink(std::string_view relative, PlantedLink kind) const {
  std::filesystem::create_directories(Path("planted"));
  // The target is made only once. A later call keeps it as it is, so a change made through an
  // earlier link is still there for PlantedTargetsUntouched to find. The chmod sets mode 0600
  // whatever the umask was.
  if (!Exists(kAnothersFile)) {
    WriteFile(kAnothersFile, kAnothersContent);
    ::chmod(Path(kAnothersFile).c_str(), 0600);
  }
  const std::string path = Path(relative);
  std::filesystem::remove_all(path);
  const std::string target = Path(kind == PlantedLink::kToAnothersFile ? kAnothersFile : kNowhere);
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot plant a link at " + path);
  }
}

// The nowhere path must still be absent, and the other file must have its exact content and
// permission bits. Before the first PlantLink neither target exists, and the answer is true.
bool HostFixture::PlantedTargetsUntouched() const {
  struct stat info {};
  return ::lstat(Path(kNowhere).c_str(), &info) != 0 &&
         (!Exists(kAnothersFile) ||
          (ReadFile(kAnothersFile) == kAnothersContent &&
           ::stat(Path(kAnothersFile).c_str(), &info) == 0 && (info.st_mode & 07777) == 0600));
}

void HostFixture::WritePlayers(const std::vector<PlayerRecord>& players) {
  std::string bytes;
  for (const PlayerRecord& player : players) {
    const auto encoded = EncodePlayerRecord(player);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  WriteFile("host/player.dat", bytes);
}

// Rewrites the whole file with one record's bytes exchanged. An index equal to the number of
// records appends one, and a larger one makes replace throw std::out_of_range.
void HostFixture::WritePlayer(int index, const PlayerRecord& player) {
  std::string bytes = PlayerFileBytes();
  const auto encoded = EncodePlayerRecord(player);
  bytes.replace(static_cast<size_t>(index) * kPlayerRecordSize, kPlayerRecordSize,
                reinterpret_cast<const char*>(encoded.data()), encoded.size());
  WriteFile("host/player.dat", bytes);
}

std::string HostFixture::PlayerFileBytes() const { return ReadFile("host/player.dat"); }

PlayerRecord HostFixture::ReadPlayer(int index) const {
  const std::string bytes = PlayerFileBytes();
  std::array<uint8_t, kPlayerRecordSize> record;
  const size_t offset = static_cast<size_t>(index) * kPlayerRecordSize;
  // A record must lie wholly within the file: a last record cut short is refused just like one
  // past the end.
  if (offset + kPlayerRecordSize > bytes.size()) throw std::runtime_error("no such player");
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), kPlayerRecordSize,
              record.begin());
  return DecodePlayerRecord(record);
}

// Writes fourteen CR LF lines: the record index is on the first and the display name on the sixth.
// The others are fixed filler.
void HostFixture::WriteNodeInfo(int player_index, std::string_view display_name, int node) {
  std::string info = std::to_string(player_index) + "\r\n0\r\nReal Name\r\nAlias\r\n1\r\n" +
                     std::string(display_name) +
                     "\r\nCity\r\nPhone\r\n0\r\n0\r\n0\r\nx\r\ny\r\nz\r\n";
  WriteFile("host/info." + std::to_string(node), info);
}

void HostFixture::WriteBankRecords(const std::vector<BankRecord>& records) {
  std::string bytes;
  for (const BankRecord& record : records) {
    const auto encoded = EncodeBankRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  WriteFile("program/bank.dat", bytes);
}

// Throws when the file is too short for the record, unlike RecordsAt in node_session.cpp, which
// fills in zeros.
BankRecord HostFixture::ReadBankRecord(int index) const {
  const std::string bytes = ReadFile("program/bank.dat");
  const size_t offset = static_cast<size_t>(index) * kBankRecordSize;
  if (offset + kBankRecordSize > bytes.size()) throw std::runtime_error("no such bank record");
  std::array<uint8_t, kBankRecordSize> record;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), kBankRecordSize, record.begin());
  return DecodeBankRecord(record);
}

// Each call makes a new Kit and Run, while the console, door, clock and files on disk carry over,
// so a second call continues from what the first one left.
int HostFixture::RunDoor(std::string_view keys, std::exception_ptr at_end) {
  door_.Script(keys, std::move(at_end));
  Kit kit(console_, door_);
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) throw std::runtime_error("getcwd failed");
  // The working directory belongs to the whole process, so runs of two fixtures must not overlap
  // in threads. It is changed so that relative names in the module resolve under the root, and put
  // back afterwards for the test's own relative paths.
  if (::chdir(root_.c_str()) != 0) throw std::runtime_error("chdir failed");

  Run run(env_);
  run.ProgramDir = program_dir_;
  const int exit_code =
      RunProgram([&](ExitProcedures& exits) { return DoorMode(run, kit, exits, "1", host_dir_); });

  if (::chdir(cwd) != 0) throw std::runtime_error("chdir back failed");
  return exit_code;
}

}  // namespace quill::testing
