// A host game directory and a program directory in a fresh temporary directory, holding the
// files a door-mode run needs, and the means to run the module in-process on the scripted door.
//
// The default fixture: player.dat with three players (record 0 "Tester", male, Level 3, 1000
// gold, random bytes where the module reads nothing), info.1 naming record 0 and "Tester",
// node1.dat with LOCAL, an empty lognow.txt, an empty bank.dat and a copy of the shipped
// names.txt beside the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"

namespace quill::testing {

// A record with random bytes where the module reads nothing, and sane values in its fields.
PlayerRecord SamplePlayer(uint32_t seed);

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
  void WriteNodeInfo(int player_index, std::string_view display_name, int node = 1);
  void WriteBankRecords(const std::vector<BankRecord>& records);
  BankRecord ReadBankRecord(int index) const;

  // Paths are relative to Root(): "host/player.dat", "program/bank.dat", "error.log".
  void WriteFile(std::string_view relative, std::string_view content) const;
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  void Remove(std::string_view relative) const;
  std::string Path(std::string_view relative) const;

  // Runs door mode for node 1 in-process on the scripted door with these keys, in Root() as the
  // working directory, with waits that take no time. Returns the exit code.
  int RunDoor(std::string_view keys);

 private:
  std::string root_, host_dir_, program_dir_;
};

}  // namespace quill::testing
