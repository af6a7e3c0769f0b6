#include "market/market_square.h"

#include <gtest/gtest.h>

#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

constexpr std::string_view kEntrance =
    "\f`2After following a path into the woods, you come to a large building.\n"
    "There is a sign hanging above the door which proclaims:\n"
    "\n"
    "`%                         The `4Ashen Wyrm `%Quillabyrne\n"
    "                                `!Open 24 hours\n"
    "\n\n\n"
    "`2Shall you enter? [`5N`2]:`% ";

constexpr std::string_view kSquare =
    "\f\n"
    "`%The `4Ashen Wyrm`% Quillabyrne\n"
    "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
    "\n"
    "`2There are busy people everywhere. You see many stores.\n"
    "Which will you go to?\n"
    "\n"
    "      (`4R`2)`@ahkar`2's Pet Shop\n\n"
    "      (`4A`2)`!pril`2's Clothes Shop\n\n"
    "      (`4C`2)`6arl`2's Rare Items\n\n"
    "      (`4E`2)at at `$Miles \xEF\xEF" "cDonald`2's Restaurant\n\n"
    "      (`4U`2)nited `4Ashen Wyrm`2 Bank\n\n"
    "      (`4G`2)o back to the Realm\n\n"
    "What do you wish to do? [`5G`2]:`% ";

TEST(EntranceTest, RefusingEndsWithTheOlderVersionText) {
  for (std::string_view key : {"n", "\r", " ", "x"}) {
    HostFixture host;
    const std::string before = host.PlayerFileBytes();
    EXPECT_EQ(host.RunDoor(std::string(key) + "k"), 0) << key;
    EXPECT_EQ(host.Transcript(),
              std::string(kEntrance) +
                  "N\n\n`2You turn, and run back to the realm.\n`0<`2MORE`0>\n\n\n"
                  "`%The Quillabyrne was written by the Quillabyrne developers.\n"
                  "This is version 1.11\n")
        << key;
    EXPECT_EQ(host.PlayerFileBytes(), before);
    EXPECT_FALSE(host.Exists("host/player.daX"));
    EXPECT_TRUE(host.Exists("program/bank.daX"));
    EXPECT_FALSE(host.Exists("ERROR.LOG"));
  }
}

TEST(MarketSquareTest, EnteringShowsTheSquareAndGLeaves) {
  HostFixture host;
  EXPECT_EQ(host.RunDoor("yk" "g" "k"), 0);
  const std::string transcript = host.Transcript();
  const std::string entered =
      std::string(kEntrance) + "Y\n"
      "\f`2As you enter the building, you see the people of the realm buying and selling.\n"
      "their material possessions.\n\n"
      "`7Maybe if I look around a while, I'll find something good, you think\n"
      "to yourself.\n\n"
      "`0<`2MORE`0>";
  ASSERT_EQ(transcript.substr(0, entered.size()), entered);
  EXPECT_EQ(transcript.substr(entered.size(), kSquare.size()), kSquare);
  EXPECT_NE(transcript.find("This is version 1.1\n"), std::string::npos);
}

TEST(MarketSquareTest, FiftyShopVisitsEachRedrawTheWholeSquare) {
  HostFixture host;
  // Each visit opens a shop and leaves it again at once.
  constexpr std::string_view kVisits[] = {"ulk", "Ulk", "r k ", "R k ", "a l ",
                                          "A l ", "ckLk", "CkLk", "ekLk", "EkLk"};
  std::string keys = "yk";
  for (int i = 0; i < 50; ++i) keys += kVisits[i % std::size(kVisits)];
  keys += "\rk";
  host.RunDoor(keys);
  const std::string transcript = host.Transcript();
  const std::string_view menu = "      (`4R`2)`@ahkar`2's Pet Shop\n";
  size_t count = 0;
  for (size_t at = transcript.find(menu); at != std::string::npos;
       at = transcript.find(menu, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 51u);
  EXPECT_NE(transcript.find("This is version 1.1\n"), std::string::npos);
}

}  // namespace
}  // namespace quill
