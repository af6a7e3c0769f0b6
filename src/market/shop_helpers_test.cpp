#include "market/shop_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::ScriptedKit;

TEST(ShopHelpersTest, MorePromptWaitsForOneKeyAndDiscardsIt) {
  const ScriptedKit kit("xy");
  MorePrompt();
  EXPECT_EQ(kit.Transcript(), "`0<`2MORE`0>");
  EXPECT_EQ(kit.UnreadKeys(), "y");
}

TEST(ShopHelpersTest, KeysAreUpperCasedAndOnlyYIsYes) {
  const ScriptedKit kit("aZ{yYn\xE1");
  EXPECT_EQ(ReadUpperKey(), 'A');
  EXPECT_EQ(ReadUpperKey(), 'Z');
  EXPECT_EQ(ReadUpperKey(), '{');
  EXPECT_TRUE(AskYesNo());
  EXPECT_TRUE(AskYesNo());
  EXPECT_FALSE(AskYesNo());
  EXPECT_FALSE(AskYesNo());
  EXPECT_EQ(kit.Transcript(), "Y\nY\nN\nN\n");
}

TEST(ShopHelpersTest, ShopHead) {
  const ScriptedKit kit;
  ShopHead("`%Title");
  EXPECT_EQ(kit.Transcript(), "\f\n`%Title\n`9" + std::string(kRuleLine.substr(2)) + "\n\n");
}

}  // namespace
}  // namespace quill
