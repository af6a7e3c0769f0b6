// The layouts of player.dat's and bank.dat's records, written out here byte by byte as the host
// game and the bank lay them down: every field at its offset, little-endian, with a value of its
// own. Decoding must find each value in its field, and encoding the fields must give the same
// bytes back, so that a field moved in the code, or two fields swapped, fails here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "hostfiles/bank_record.h"
#include "hostfiles/player_record.h"

namespace quill {
namespace {

using PlayerBytes = std::array<uint8_t, 236>;

// Bytes the module does not read: every one differs from its neighbours and from the values
// below, so that a field read a byte or two off shows.
PlayerBytes Filler() {
  PlayerBytes bytes;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xC3 ^ (i * 5));
  return bytes;
}

void Put(PlayerBytes& bytes, size_t offset, std::initializer_list<uint8_t> values) {
  for (const uint8_t value : values) bytes.at(offset++) = value;
}

// A length byte and the characters; the character bytes after the name stay as they are.
void PutName(PlayerBytes& bytes, size_t offset, std::string_view name) {
  bytes.at(offset) = static_cast<uint8_t>(name.size());
  for (const char c : name) bytes.at(++offset) = static_cast<uint8_t>(c);
}

// The caller's record as the host game writes it.
PlayerBytes HandWrittenRecord() {
  PlayerBytes bytes = Filler();
  Put(bytes, 72, {0x85, 0xFF});                 // HitPoints -123
  Put(bytes, 78, {0x34, 0x12});                 // MaxHitPoints 4660
  Put(bytes, 80, {0x07, 0x00});                 // WeaponNumber 7
  PutName(bytes, 82, "King Cobra");             // WeaponName
  Put(bytes, 105, {0x0B, 0x01});                // ForestFights 267
  Put(bytes, 107, {0xFD, 0xFF});                // PlayerFights -3
  Put(bytes, 109, {0x78, 0x56, 0x34, 0x12});    // Gold 305419896
  Put(bytes, 113, {0x01, 0xEF, 0xCD, 0xAB});    // BankGold -1412567295
  Put(bytes, 117, {0x2C, 0x01});                // Defense 300
  Put(bytes, 119, {0x90, 0x01});                // Strength 400
  Put(bytes, 121, {0x21, 0x00});                // Charm 33
  Put(bytes, 127, {0x0C, 0x00});                // Level 12
  PutName(bytes, 131, "Twenty characters!!!");  // ArmorName, the longest
  Put(bytes, 152, {0x0D, 0x00});                // ArmorNumber 13
  Put(bytes, 156, {0x63, 0x02});                // Gems 611
  Put(bytes, 158, {0x40, 0xE2, 0x01, 0x00});    // Experience 123456
  Put(bytes, 162, {0x05});                      // Sex: female
  Put(bytes, 180, {0x01, 0x00});                // HasHorse
  Put(bytes, 210, {0x04, 0x00});                // Kids 4
  return bytes;
}

TEST(RecordLayoutTest, EveryPlayerFieldIsReadFromItsOwnBytes) {
  const PlayerRecord r = DecodePlayerRecord(HandWrittenRecord());
  EXPECT_EQ(r.HitPoints, -123);
  EXPECT_EQ(r.MaxHitPoints, 4660);
  EXPECT_EQ(r.WeaponNumber, 7);
  EXPECT_EQ(r.WeaponName, "King Cobra");
  EXPECT_EQ(r.ForestFights, 267);
  EXPECT_EQ(r.PlayerFights, -3);
  EXPECT_EQ(r.Gold, 305419896);
  EXPECT_EQ(r.BankGold, -1412567295);
  EXPECT_EQ(r.Defense, 300);
  EXPECT_EQ(r.Strength, 400);
  EXPECT_EQ(r.Charm, 33);
  EXPECT_EQ(r.Level, 12);
  EXPECT_EQ(r.ArmorName, "Twenty characters!!!");
  EXPECT_EQ(r.ArmorNumber, 13);
  EXPECT_EQ(r.Gems, 611);
  EXPECT_EQ(r.Experience, 123456);
  EXPECT_EQ(r.Sex, 5);
  EXPECT_EQ(r.HasHorse, 1);
  EXPECT_EQ(r.Kids, 4);
}

// Fields set on a record read from other bytes: every field's bytes are written, and every byte
// the module does not own (0-71, 74-77, 103-104, 123-126, 129-130, 154-155, 163-179, 182-209,
// 212-235, and the name bytes past each name) stays as read.
TEST(RecordLayoutTest, EveryPlayerFieldIsWrittenToItsOwnBytes) {
  PlayerRecord r = DecodePlayerRecord(Filler());
  r.HitPoints = -123;
  r.MaxHitPoints = 4660;
  r.WeaponNumber = 7;
  r.WeaponName = "King Cobra";
  r.ForestFights = 267;
  r.PlayerFights = -3;
  r.Gold = 305419896;
  r.BankGold = -1412567295;
  r.Defense = 300;
  r.Strength = 400;
  r.Charm = 33;
  r.Level = 12;
  r.ArmorName = "Twenty characters!!!";
  r.ArmorNumber = 13;
  r.Gems = 611;
  r.Experience = 123456;
  r.Sex = 5;
  r.HasHorse = 1;
  r.Kids = 4;
  const PlayerBytes encoded = EncodePlayerRecord(r);
  const PlayerBytes expected = HandWrittenRecord();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(encoded[i], expected[i]) << "byte " << i;
  }
}

TEST(RecordLayoutTest, TheBankRecordBothWays) {
  const std::array<uint8_t, 6> bytes = {
      0x01, 0x02,  // BankForestFights 513
      0xFE, 0xFF,  // BankPlayerFights -2
      0x30, 0x75,  // BankHitPoints 30000
  };
  const BankRecord r = DecodeBankRecord(bytes);
  EXPECT_EQ(r.BankForestFights, 513);
  EXPECT_EQ(r.BankPlayerFights, -2);
  EXPECT_EQ(r.BankHitPoints, 30000);
  EXPECT_EQ(
      EncodeBankRecord({.BankForestFights = 513, .BankPlayerFights = -2, .BankHitPoints = 30000}),
      bytes);
}

}  // namespace
}  // namespace quill
