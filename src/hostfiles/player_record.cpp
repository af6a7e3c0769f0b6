/*
 * Turns the 236 bytes of a player record into a PlayerRecord and back, and reads the caller's
 * record into the run. Decoding and encoding walk the same offset tables, so a field added to a
 * table is both read and written. Bytes that no table names travel in Raw.
 */
#include "hostfiles/player_record.h"

#include "hostfiles/checked_file.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/run.h"

namespace quill {
namespace {

// The layout of the fields the module uses, each written down once.
template <typename Field>
struct FieldAt {
  size_t Offset;
  Field PlayerRecord::*Member;
};

constexpr FieldAt<int16_t> kShortFields[] = {
    {72, &PlayerRecord::HitPoints},     {78, &PlayerRecord::MaxHitPoints},
    {80, &PlayerRecord::WeaponNumber},  {105, &PlayerRecord::ForestFights},
    {107, &PlayerRecord::PlayerFights}, {117, &PlayerRecord::Defense},
    {119, &PlayerRecord::Strength},     {121, &PlayerRecord::Charm},
    {127, &PlayerRecord::Level},        {152, &PlayerRecord::ArmorNumber},
    {156, &PlayerRecord::Gems},         {180, &PlayerRecord::HasHorse},
    {210, &PlayerRecord::Kids},
};
constexpr FieldAt<int32_t> kLongFields[] = {
    {109, &PlayerRecord::Gold},
    {113, &PlayerRecord::BankGold},
    {158, &PlayerRecord::Experience},
};
// The offset is that of the length byte: WeaponName has its length at 82 and its characters at 83
// to 102.
constexpr FieldAt<std::string> kNameFields[] = {
    {82, &PlayerRecord::WeaponName},
    {131, &PlayerRecord::ArmorName},
};
constexpr size_t kSex = 162;

}  // namespace

uint64_t PlayerRecordOffset(const Run& run) {
  // Index 2 gives byte 472; the largest index, 65535, gives 15466260.
  return uint64_t{run.PlayerIndex} * kPlayerRecordSize;
}

PlayerRecord DecodePlayerRecord(const std::array<uint8_t, kPlayerRecordSize>& bytes) {
  PlayerRecord record;
  record.Raw = bytes;
  for (const auto& [offset, field] : kShortFields) record.*field = GetI16(bytes, offset);
  for (const auto& [offset, field] : kLongFields) record.*field = GetI32(bytes, offset);
  for (const auto& [offset, field] : kNameFields) {
    record.*field = GetName(bytes, offset, kMaxItemNameLength);
  }
  record.Sex = bytes[kSex];
  return record;
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& record) {
  // Starting from Raw keeps the bytes no field covers, and those behind a shortened name; a record
  // not made by DecodePlayerRecord would write zeros there.
  std::array<uint8_t, kPlayerRecordSize> bytes = record.Raw;
  for (const auto& [offset, field] : kShortFields) PutI16(bytes, offset, record.*field);
  for (const auto& [offset, field] : kLongFields) PutI32(bytes, offset, record.*field);
  for (const auto& [offset, field] : kNameFields) {
    PutName(bytes, offset, kMaxItemNameLength, record.*field);
  }
  bytes[kSex] = record.Sex;
  return bytes;
}

void ReadPlayerRecord(Run& run) {
  PlayerFileOpening file(run);
  std::array<uint8_t, kPlayerRecordSize> bytes;
  file.File().ReadAt(PlayerRecordOffset(run), bytes);
  // The run is changed only after the read and the close, so a run-time error in either leaves
  // run.Player and PlayerRecordRead as they were.
  file.Close();
  run.Player = DecodePlayerRecord(bytes);
  run.PlayerRecordRead = true;
}

}  // namespace quill
