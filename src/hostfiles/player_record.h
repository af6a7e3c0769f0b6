// The caller's record of the host game's player.dat: a plain sequence of 236-byte records, no
// header, record n at byte n * 236, numbers little-endian. The module works on one record, the
// caller's (the run's PlayerIndex): read at start, written back by the saves
// (hostfiles/record_journal.h). Every byte that the module does not use goes back exactly as it
// was read.
//
//   offset width  field
//     72   i16    HitPoints          117  i16   Defense
//     78   i16    MaxHitPoints       119  i16   Strength
//     80   i16    WeaponNumber       121  i16   Charm
//     82   1+20   WeaponName         127  i16   Level
//    105   i16    ForestFights       131  1+20  ArmorName
//    107   i16    PlayerFights       152  i16   ArmorNumber
//    109   i32    Gold               156  i16   Gems
//    113   i32    BankGold           158  i32   Experience
//                                    162  u8    Sex (5 = female)
//                                    180  i16   HasHorse (1 = owns a horse)
//                                    210  i16   Kids
//
// A name is a length byte (0-20) and 20 character bytes (code page 437); storing a shorter name
// leaves the bytes after it as they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quill {

constexpr size_t kPlayerRecordSize = 236;
constexpr size_t kMaxItemNameLength = 20;
constexpr uint8_t kFemale = 5;

struct PlayerRecord {
  std::array<uint8_t, kPlayerRecordSize>
      Raw{};  // the record as player.dat holds it: read, or written
  int16_t HitPoints = 0;
  int16_t MaxHitPoints = 0;
  int16_t WeaponNumber = 0;
  std::string WeaponName;
  int16_t ForestFights = 0;
  int16_t PlayerFights = 0;
  int32_t Gold = 0;
  int32_t BankGold = 0;
  int16_t Defense = 0;
  int16_t Strength = 0;
  int16_t Charm = 0;
  int16_t Level = 0;
  std::string ArmorName;
  int16_t ArmorNumber = 0;
  int16_t Gems = 0;
  int32_t Experience = 0;
  uint8_t Sex = 0;
  int16_t HasHorse = 0;
  int16_t Kids = 0;
};

PlayerRecord DecodePlayerRecord(const std::array<uint8_t, kPlayerRecordSize>& bytes);
std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& record);

struct Run;

// Reads record run.PlayerIndex of player.dat into run.Player (the lock is already held), from the
// file whose record the run holds (PlayerFileOpening, hostfiles/record_hold.h).
void ReadPlayerRecord(Run& run);
// Where the caller's record begins in player.dat.
uint64_t PlayerRecordOffset(const Run& run);

}  // namespace quill
