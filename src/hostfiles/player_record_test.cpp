/*
 * Checks the player record's layout from three sides: random records must survive decoding and
 * encoding, hand-set bytes must appear in the right fields, and a changed name must alter only its
 * own bytes. A last test plays a whole run on a real file and compares the file before and after.
 */
#include "hostfiles/player_record.h"

#include <gtest/gtest.h>

#include <random>

#include "testing/host_fixture.h"

namespace quill {
namespace {

// The standard fixes the generator's sequence, so a seed named in a failure gives the same bytes
// again anywhere.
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
    // The random bytes also fill the gaps between fields and the space behind short names, so this
    // fails if encoding drops or clears any of them.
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
  // The top byte 0x92 sets the sign bit, so Gold is negative here; the cast gives the expected
  // value the same sign.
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
  // "Lawyer" takes length byte 82 and characters 83 to 88, so the name's unused space begins at
  // 89.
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
  // The lengths are set to values a name can have, and the second fills its field; the rest stays
  // random, to show up any byte the run fails to carry through.
  bytes[82] = 5, bytes[131] = 20, bytes[162] = 0;
  PlayerRecord random_player = DecodePlayerRecord(bytes);
  host.WritePlayers({testing::SamplePlayer(4), testing::SamplePlayer(5), random_player});
  // Index 2 is the third of three records, bytes 472 to 707, so its read and any write end exactly
  // at the end of the file.
  host.WriteNodeInfo(2, "Last");  // the last record of the file
  const std::string before = host.PlayerFileBytes();
  EXPECT_EQ(host.RunDoor("n"), 0);
  EXPECT_EQ(host.PlayerFileBytes(), before);
}

}  // namespace
}  // namespace quill
