#include "hostfiles/player_record.h"

#include "hostfiles/checked_file.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/module_files.h"
#include "hostfiles/node_info.h"

namespace quill {
namespace {

constexpr size_t kHitPoints = 72, kMaxHitPoints = 78, kWeaponNumber = 80, kWeaponName = 82;
constexpr size_t kForestFights = 105, kPlayerFights = 107, kGold = 109, kBankGold = 113;
constexpr size_t kDefense = 117, kStrength = 119, kCharm = 121, kLevel = 127, kArmorName = 131;
constexpr size_t kArmorNumber = 152, kGems = 156, kExperience = 158, kSex = 162;
constexpr size_t kHasHorse = 180, kKids = 210;

uint64_t RecordOffset() { return uint64_t{PlayerIndex} * kPlayerRecordSize; }

}  // namespace

PlayerRecord Player;
bool PlayerRecordRead = false;

PlayerRecord DecodePlayerRecord(const std::array<uint8_t, kPlayerRecordSize>& bytes) {
  PlayerRecord r;
  r.raw = bytes;
  r.HitPoints = GetI16(bytes, kHitPoints);
  r.MaxHitPoints = GetI16(bytes, kMaxHitPoints);
  r.WeaponNumber = GetI16(bytes, kWeaponNumber);
  r.WeaponName = GetName(bytes, kWeaponName, kMaxItemNameLength);
  r.ForestFights = GetI16(bytes, kForestFights);
  r.PlayerFights = GetI16(bytes, kPlayerFights);
  r.Gold = GetI32(bytes, kGold);
  r.BankGold = GetI32(bytes, kBankGold);
  r.Defense = GetI16(bytes, kDefense);
  r.Strength = GetI16(bytes, kStrength);
  r.Charm = GetI16(bytes, kCharm);
  r.Level = GetI16(bytes, kLevel);
  r.ArmorName = GetName(bytes, kArmorName, kMaxItemNameLength);
  r.ArmorNumber = GetI16(bytes, kArmorNumber);
  r.Gems = GetI16(bytes, kGems);
  r.Experience = GetI32(bytes, kExperience);
  r.Sex = bytes[kSex];
  r.HasHorse = GetI16(bytes, kHasHorse);
  r.Kids = GetI16(bytes, kKids);
  return r;
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& r) {
  std::array<uint8_t, kPlayerRecordSize> bytes = r.raw;
  PutI16(bytes, kHitPoints, r.HitPoints);
  PutI16(bytes, kMaxHitPoints, r.MaxHitPoints);
  PutI16(bytes, kWeaponNumber, r.WeaponNumber);
  PutName(bytes, kWeaponName, kMaxItemNameLength, r.WeaponName);
  PutI16(bytes, kForestFights, r.ForestFights);
  PutI16(bytes, kPlayerFights, r.PlayerFights);
  PutI32(bytes, kGold, r.Gold);
  PutI32(bytes, kBankGold, r.BankGold);
  PutI16(bytes, kDefense, r.Defense);
  PutI16(bytes, kStrength, r.Strength);
  PutI16(bytes, kCharm, r.Charm);
  PutI16(bytes, kLevel, r.Level);
  PutName(bytes, kArmorName, kMaxItemNameLength, r.ArmorName);
  PutI16(bytes, kArmorNumber, r.ArmorNumber);
  PutI16(bytes, kGems, r.Gems);
  PutI32(bytes, kExperience, r.Experience);
  bytes[kSex] = r.Sex;
  PutI16(bytes, kHasHorse, r.HasHorse);
  PutI16(bytes, kKids, r.Kids);
  return bytes;
}

void ReadPlayerRecord() {
  CheckedFile file = CheckedFile::OpenReadWrite(PlayerFilePath());
  std::array<uint8_t, kPlayerRecordSize> bytes;
  file.ReadAt(RecordOffset(), bytes);
  file.Close();
  Player = DecodePlayerRecord(bytes);
  PlayerRecordRead = true;
}

void WritePlayerRecord() {
  CheckedFile file = CheckedFile::OpenReadWrite(PlayerFilePath());
  file.WriteAt(RecordOffset(), EncodePlayerRecord(Player));
  file.Sync();
  file.Close();
}

}  // namespace quill
