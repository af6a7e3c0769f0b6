// A host game directory and a program directory in a fresh temporary directory, holding the
// files a door-mode run needs, and the means to run the module in-process on the scripted door.
//
// The default fixture: player.dat with three players (record 0 "Tester", male, Level 3, 1000
// gold, random bytes where the module reads nothing), info.1 naming record 0 and "Tester",
// node1.dat with LOCAL, an empty lognow.txt, an empty bank.dat and a copy of the shipped
// names.txt beside the program.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/local_console.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"
#include "testing/fake_clock.h"
#include "testing/scripted_door.h"

namespace quill::testing {

// What may stand where a reader wants a regular file of at most some bytes, and must be refused.
enum class BadFile { kFifo, kLinkToDevZero, kDirectory, kOneByteTooMany };
constexpr BadFile kBadFiles[] = {BadFile::kFifo, BadFile::kLinkToDevZero, BadFile::kDirectory,
                                 BadFile::kOneByteTooMany};
const char* BadFileName(BadFile kind);

// A symbolic link planted where the module writes a file of its own: to another user's file (mode
// 0600, content of its own), or to a place outside that holds nothing.
enum class PlantedLink { kToAnothersFile, kLeadingNowhere };
constexpr PlantedLink kPlantedLinks[] = {PlantedLink::kToAnothersFile,
                                         PlantedLink::kLeadingNowhere};
const char* PlantedLinkName(PlantedLink kind);

// A record with random bytes where the module reads nothing, and sane values in its fields.
PlayerRecord SamplePlayer(uint32_t seed);

// The transcript after the market square first asked for a shop, where a first shop visit
// begins; empty if the square never asked.
std::string_view AfterSquarePrompt(std::string_view transcript);

class HostFixture {
 public:
  HostFixture();
  ~HostFixture();
  HostFixture(const HostFixture&) = delete;
  HostFixture& operator=(const HostFixture&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& HostDir() const { return host_dir_; }        // ends with '/'
  const std::string& ProgramDir() const { return program_dir_; }  // no trailing '/'

  void WritePlayers(const std::vector<PlayerRecord>& players);
  void WritePlayer(int index, const PlayerRecord& player);  // one record in place
  PlayerRecord ReadPlayer(int index) const;
  std::string PlayerFileBytes() const;
  // info.<node>: the caller's record and display name.
  void WriteNodeInfo(int player_index, std::string_view display_name, int node = 1);
  void WriteBankRecords(const std::vector<BankRecord>& records);
  BankRecord ReadBankRecord(int index) const;

  // Paths are relative to Root(): "host/player.dat", "program/bank.dat", "error.log".
  void WriteFile(std::string_view relative, std::string_view content) const;
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // Puts a bad file of the kind in the place of whatever is there; the one too many is one
  // byte larger than bound.
  void PlaceBadFile(std::string_view relative, BadFile kind, size_t bound) const;
  // Puts a link of the kind at relative, leading into "planted/" beside the two directories.
  void PlantLink(std::string_view relative, PlantedLink kind) const;
  // Whether what the links of PlantLink lead to is as it was planted: the other's file byte for
  // byte, nothing where the other link leads.
  bool PlantedTargetsUntouched() const;
  void Remove(std::string_view relative) const;
  std::string Path(std::string_view relative) const;

  // Runs door mode for node 1 in-process on the scripted door with these keys, in Root() as the
  // working directory, with waits that take no time. Returns the exit code. With at_end, the
  // key read after the last key throws it instead of dropping the line.
  int RunDoor(std::string_view keys, std::exception_ptr at_end = nullptr);
  // What the last RunDoor wrote (scripted_door.h).
  const std::string& Transcript() const { return door_.Transcript(); }
  const ScriptedDoor& Door() const { return door_; }
  // The runs' local console.
  Console& Screen() { return console_; }
  // The runs' clock, whose waits take no time.
  FakeClock& RunClock() { return clock_; }

 private:
  std::string root_, host_dir_, program_dir_;
  ScriptedDoor door_;
  FakeClock clock_;
  SystemFiles files_;
  Env env_{clock_, files_};  // the seams of every run of the fixture
  Console console_{env_};
};

}  // namespace quill::testing
