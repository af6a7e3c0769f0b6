/*
 * Feeds fixed keys to a ScriptedKit and checks the transcript and the keys left unread after calls
 * to the shop helpers.
 */
#include "market/shop_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::ScriptedKit;

TEST(ShopHelpersTest, MorePromptWaitsForOneKeyAndDiscardsIt) {
  ScriptedKit kit("xy");
  MorePrompt(kit.Kit());
  EXPECT_EQ(kit.Transcript(), "`0<`2MORE`0>");
  EXPECT_EQ(kit.UnreadKeys(), "y");
}

TEST(ShopHelpersTest, KeysAreUpperCasedAndOnlyYIsYes) {
  // '{' is the ASCII character right after z, so it catches a range test one too wide; \xE1 lies
  // outside ASCII and must count as no.
  ScriptedKit kit("aZ{yYn\xE1");
  EXPECT_EQ(ReadUpperKey(kit.Kit()), 'A');
  EXPECT_EQ(ReadUpperKey(kit.Kit()), 'Z');
  EXPECT_EQ(ReadUpperKey(kit.Kit()), '{');
  EXPECT_TRUE(AskYesNo(kit.Kit()));
  EXPECT_TRUE(AskYesNo(kit.Kit()));
  EXPECT_FALSE(AskYesNo(kit.Kit()));
  EXPECT_FALSE(AskYesNo(kit.Kit()));
  EXPECT_EQ(kit.Transcript(), "Y\nY\nN\nN\n");
}

TEST(ShopHelpersTest, ShopHead) {
  ScriptedKit kit;
  ShopHead(kit.Kit(), "`%Title");
  EXPECT_EQ(kit.Transcript(), "\f\n`%Title\n`9" + std::string(kRuleLine.substr(2)) + "\n\n");
}

}  // namespace
}  // namespace quill
