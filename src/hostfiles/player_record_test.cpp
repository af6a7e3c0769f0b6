#include "hostfiles/player_record.h"

#include <gtest/gtest.h>

#include <random>

#include "testing/host_fixture.h"

namespace quill {
namespace {

std::array<uint8_t, kPlayerRecordSize> RandomBytes(uint32_t seed) {
  std::mt19937 random(seed);
  std::array<uint8_t, kPlayerRecordSize> bytes;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

TEST(PlayerRecordTest, DecodingAndEncodingGivesBackEveryByte) {
  for (uint32_t seed = 0; seed < 50; ++seed) {
    auto bytes = RandomBytes(seed);
    bytes[82] %= 21;  // name lengths as the host game writes them
    bytes[131] %= 21;
    EXPECT_EQ(EncodePlayerRecord(DecodePlayerRecord(bytes)), bytes) << "seed " << seed;
  }
}

TEST(PlayerRecordTest, FieldsSitAtTheirOffsetsLittleEndian) {
  std::array<uint8_t, kPlayerRecordSize> bytes{};
  bytes[72] = 0x34, bytes[73] = 0x12;                                          // HitPoints
  bytes[109] = 0x78, bytes[110] = 0x56, bytes[111] = 0x34, bytes[112] = 0x92;  // Gold
  bytes[119] = 0xFF, bytes[120] = 0xFF;                                        // Strength
  bytes[82] = 3, bytes[83] = 'R', bytes[84] = 'a', bytes[85] = 't';            // WeaponName
  bytes[162] = 5;                                                              // Sex
  bytes[210] = 2;                                                              // Kids
  const PlayerRecord r = DecodePlayerRecord(bytes);
  EXPECT_EQ(r.HitPoints, 0x1234);
  EXPECT_EQ(r.Gold, static_cast<int32_t>(0x92345678u));
  EXPECT_EQ(r.Strength, -1);
  EXPECT_EQ(r.WeaponName, "Rat");
  EXPECT_EQ(r.Sex, kFemale);
  EXPECT_EQ(r.Kids, 2);
}

TEST(PlayerRecordTest, NamesWriteTheirLengthAndCharactersOnly) {
  auto bytes = RandomBytes(7);
  PlayerRecord r = DecodePlayerRecord(bytes);
  r.WeaponName = "Lawyer";
  r.ArmorName = "Twenty characters!!!";  // exactly 20
  const auto encoded = EncodePlayerRecord(r);
  EXPECT_EQ(encoded[82], 6);
  EXPECT_EQ(std::string(encoded.begin() + 83, encoded.begin() + 89), "Lawyer");
  // The bytes after a shorter name stay as they were.
  EXPECT_TRUE(std::equal(encoded.begin() + 89, encoded.begin() + 103, bytes.begin() + 89));
  EXPECT_EQ(encoded[131], 20);
  EXPECT_EQ(DecodePlayerRecord(encoded).ArmorName, "Twenty characters!!!");
}

TEST(PlayerRecordTest, AnUnchangedRunWritesTheFileBackByteForByte) {
  testing::HostFixture host;
  auto bytes = RandomBytes(9);
  bytes[82] = 5, bytes[131] = 20, bytes[162] = 0;
  PlayerRecord random_player = DecodePlayerRecord(bytes);
  host.WritePlayers({testing::SamplePlayer(4), testing::SamplePlayer(5), random_player});
  host.WriteNodeInfo(2, "Last");  // the last record of the file
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(host.RunDoor("n"), 0);
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

// The same player on two nodes: what the run changed goes onto the record as the file holds it
// now, which another node may have saved meanwhile. Counts add up, the other fields take the
// run's value only where the run changed them, and everything else is the file's.
TEST(PlayerRecordTest, TheRunsChangesGoOntoTheRecordAsTheFileHoldsItNow) {
  const auto read_bytes = RandomBytes(11);
  PlayerRecord read = DecodePlayerRecord(read_bytes);
  read.Gold = 500, read.BankGold = 100, read.HitPoints = 40, read.Strength = 10;
  read.WeaponNumber = 0, read.WeaponName = "", read.Kids = 32767, read.Experience = 5;
  read.Raw = EncodePlayerRecord(read);

  // This run: bought a weapon (gold out, strength up), deposited gold, a child past the cap.
  PlayerRecord changed = read;
  changed.Gold -= 200 + 50, changed.BankGold += 50, changed.Strength += 3;
  changed.WeaponNumber = 2, changed.WeaponName = "Snake";
  // Meanwhile another node: spent gold, lost hit points, gained experience; and the host game
  // changed bytes the module never reads.
  PlayerRecord other = read;
  other.Gold -= 100, other.HitPoints -= 15, other.Experience += 1000;
  auto now = EncodePlayerRecord(other);
  now[3] ^= 0x5A, now[235] ^= 0xA5;

  const PlayerRecord merged = DecodePlayerRecord(MergeChanges(changed, now));
  EXPECT_EQ(merged.Gold, 500 - 100 - 250) << "both nodes' spending";
  EXPECT_EQ(merged.BankGold, 150);
  EXPECT_EQ(merged.HitPoints, 25) << "the other node's change, untouched here";
  EXPECT_EQ(merged.Experience, 1005);
  EXPECT_EQ(merged.Strength, 13);
  EXPECT_EQ(merged.WeaponNumber, 2);
  EXPECT_EQ(merged.WeaponName, "Snake");
  EXPECT_EQ(merged.Kids, 32767);
  EXPECT_EQ(merged.Raw[3], now[3]) << "a byte the module does not use is the file's";
  EXPECT_EQ(merged.Raw[235], now[235]);

  // A field that only the file changed keeps the file's value, a name and a number too; a count
  // that would pass its range stays at its end.
  PlayerRecord armoured = read;
  armoured.ArmorNumber = 4, armoured.ArmorName = "Jeans";
  armoured.Gold = 2147483000;
  PlayerRecord rich = read;
  rich.Gold += 1000;
  const PlayerRecord kept = DecodePlayerRecord(MergeChanges(rich, EncodePlayerRecord(armoured)));
  EXPECT_EQ(kept.ArmorNumber, 4);
  EXPECT_EQ(kept.ArmorName, "Jeans");
  EXPECT_EQ(kept.Gold, 2147483647);

  // Both changed a name: the run's, the last writer's.
  PlayerRecord renamed = read;
  renamed.WeaponNumber = 1, renamed.WeaponName = "Rat";
  EXPECT_EQ(DecodePlayerRecord(MergeChanges(changed, EncodePlayerRecord(renamed))).WeaponName,
            "Snake");
  // Nothing changed: the file's record as it is, byte for byte.
  EXPECT_EQ(MergeChanges(read, now), now);
}

}  // namespace
}  // namespace quill
