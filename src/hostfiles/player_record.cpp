#include "hostfiles/player_record.h"

#include <type_traits>

#include "hostfiles/checked_file.h"
#include "hostfiles/field_arithmetic.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/little_endian.h"
#include "hostfiles/run.h"

namespace quill {
namespace {

// The layout of the fields the module uses, each written down once, and whether a field is a
// count: what two runs change in a count adds up, where the other fields have one value.
template <typename Field>
struct FieldAt {
  size_t Offset;
  Field PlayerRecord::*Member;
  bool Counted;
};

constexpr FieldAt<int16_t> kShortFields[] = {
    {72, &PlayerRecord::HitPoints, true},     {78, &PlayerRecord::MaxHitPoints, true},
    {80, &PlayerRecord::WeaponNumber, false}, {105, &PlayerRecord::ForestFights, true},
    {107, &PlayerRecord::PlayerFights, true}, {117, &PlayerRecord::Defense, true},
    {119, &PlayerRecord::Strength, true},     {121, &PlayerRecord::Charm, true},
    {127, &PlayerRecord::Level, true},        {152, &PlayerRecord::ArmorNumber, false},
    {156, &PlayerRecord::Gems, true},         {180, &PlayerRecord::HasHorse, false},
    {210, &PlayerRecord::Kids, true},
};
constexpr FieldAt<int32_t> kLongFields[] = {
    {109, &PlayerRecord::Gold, true},
    {113, &PlayerRecord::BankGold, true},
    {158, &PlayerRecord::Experience, true},
};
constexpr FieldAt<std::string> kNameFields[] = {
    {82, &PlayerRecord::WeaponName, false},
    {131, &PlayerRecord::ArmorName, false},
};
constexpr size_t kSex = 162;

}  // namespace

uint64_t PlayerRecordOffset(const Run& run) {
  return uint64_t{run.PlayerIndex} * kPlayerRecordSize;
}

PlayerRecord DecodePlayerRecord(const std::array<uint8_t, kPlayerRecordSize>& bytes) {
  PlayerRecord record;
  record.Raw = bytes;
  for (const auto& [offset, field, counted] : kShortFields) record.*field = GetI16(bytes, offset);
  for (const auto& [offset, field, counted] : kLongFields) record.*field = GetI32(bytes, offset);
  for (const auto& [offset, field, counted] : kNameFields) {
    record.*field = GetName(bytes, offset, kMaxItemNameLength);
  }
  record.Sex = bytes[kSex];
  return record;
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& record) {
  std::array<uint8_t, kPlayerRecordSize> bytes = record.Raw;
  for (const auto& [offset, field, counted] : kShortFields) PutI16(bytes, offset, record.*field);
  for (const auto& [offset, field, counted] : kLongFields) PutI32(bytes, offset, record.*field);
  for (const auto& [offset, field, counted] : kNameFields) {
    PutName(bytes, offset, kMaxItemNameLength, record.*field);
  }
  bytes[kSex] = record.Sex;
  return bytes;
}

std::array<uint8_t, kPlayerRecordSize> MergeChanges(
    const PlayerRecord& changed, const std::array<uint8_t, kPlayerRecordSize>& now) {
  const PlayerRecord base = DecodePlayerRecord(changed.Raw);
  PlayerRecord merged = DecodePlayerRecord(now);
  auto merge = [&](const auto& fields) {
    for (const auto& [offset, field, counted] : fields) {
      if (changed.*field == base.*field) continue;
      if constexpr (std::is_integral_v<std::remove_reference_t<decltype(merged.*field)>>) {
        if (counted) {
          AddToField(merged.*field, int64_t{changed.*field} - int64_t{base.*field});
          continue;
        }
      }
      merged.*field = changed.*field;
    }
  };
  merge(kShortFields);
  merge(kLongFields);
  merge(kNameFields);
  if (changed.Sex != base.Sex) merged.Sex = changed.Sex;
  return EncodePlayerRecord(merged);
}

void ReadPlayerRecord(Run& run) {
  CheckedFile file = CheckedFile::OpenReadWrite(run.Files, PlayerFilePath(run));
  std::array<uint8_t, kPlayerRecordSize> bytes;
  file.ReadAt(PlayerRecordOffset(run), bytes);
  file.Close();
  run.Player = DecodePlayerRecord(bytes);
  run.PlayerRecordRead = true;
}

void WritePlayerRecord(Run& run) {
  CheckedFile file = CheckedFile::OpenReadWrite(run.Files, PlayerFilePath(run));
  // Only where player.dat still holds the record (a file cut short meanwhile gets no invented
  // records in front of it), and onto what it holds now.
  file.LockBytes(PlayerRecordOffset(run), kPlayerRecordSize);  // another node's save waits
  std::array<uint8_t, kPlayerRecordSize> now;
  file.ReadAt(PlayerRecordOffset(run), now);
  const auto bytes = MergeChanges(run.Player, now);
  file.OverwriteAt(PlayerRecordOffset(run), bytes);
  file.Sync();
  file.Close();
  run.Player = DecodePlayerRecord(bytes);
}

}  // namespace quill
