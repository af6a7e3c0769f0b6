#include "market/shop_helpers.h"

#include <gtest/gtest.h>

#include "base/program_end.h"
#include "doorkit/door_kit.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

class ShopHelpersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    testing::UseRealDoor();
    ExitProc = nullptr;
  }
  void Keys(std::string_view keys) {
    testing::UseScriptedDoor(keys);
    KitStart("/dev/null");
  }
};

TEST_F(ShopHelpersTest, MorePromptWaitsForOneKeyAndDiscardsIt) {
  Keys("xy");
  MorePrompt();
  EXPECT_EQ(testing::Transcript(), "`0<`2MORE`0>");
  EXPECT_EQ(testing::UnreadKeys(), "y");
}

TEST_F(ShopHelpersTest, KeysAreUpperCasedAndOnlyYIsYes) {
  Keys("aZ{yYn\xE1");
  EXPECT_EQ(ReadUpperKey(), 'A');
  EXPECT_EQ(ReadUpperKey(), 'Z');
  EXPECT_EQ(ReadUpperKey(), '{');
  EXPECT_TRUE(AskYesNo());
  EXPECT_TRUE(AskYesNo());
  EXPECT_FALSE(AskYesNo());
  EXPECT_FALSE(AskYesNo());
  EXPECT_EQ(testing::Transcript(), "Y\nY\nN\nN\n");
}

TEST_F(ShopHelpersTest, ShopHead) {
  Keys("");
  ShopHead("`%Title");
  EXPECT_EQ(testing::Transcript(), "\f\n`%Title\n`9" + std::string(kRuleLine.substr(2)) + "\n\n");
}

}  // namespace
}  // namespace quill
