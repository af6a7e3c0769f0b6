// What the restaurant and the rare items shop do alike: the keys that lead nowhere at each
// question, and the way out.
#include <gtest/gtest.h>

#include <string>

#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

struct Shop {
  const char* name;
  char key;                       // at the market square
  std::string_view arrival_start;
  std::string_view main_screen;   // the header and the main screen
  std::string_view leaving;
  const char* quick_item;         // a menu key whose order goes straight to the price
  std::string_view buy_question;  // of that item
  std::string_view keys_past_the_items;
};

const Shop kShops[] = {
    {"restaurant", 'e', "\f`2You smell a delicious aroma",
     "\f\n`$Miles \xEF\xEF" "cDonald`%'s Restaurant\n"
     "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n\n"
     "`2\"`%Welcome to `$\xEF\xEF" "cDonald`%'s,`2\" a sales girl says. \"`%May I help you?`2\"\n"
     "\n\n      (`4B`2)uy food\n\n      (`4L`2)eave `$\xEF\xEF" "cDonald`2's\n\n"
     "What do you wish to do? [`5L`2]:`% ",
     "\f`2As you walk out the restaurant, you wave to the girl behind the counter\n\n"
     "`0<`2MORE`0>",
     "e", "Buy the food? [`5N`2]:`% ", "fFgz"},
    {"rare items shop", 'c', "\f`2You enter the store",
     "\f\n`6Carl`%'s World of the Unknown\n"
     "`9-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n\n"
     "`2\"`4Welcome to my shop,`2\" an old man says. \"`4May I help you?`2\"\n"
     "\n\n      (`4B`2)uy something\n\n      (`4L`2)eave the store\n\n"
     "What do you wish to do? [`5L`2]:`% ",
     "\f`2As you walk out the store, your mind continues thinking about what strange\n"
     "things were in there.\n\n`0<`2MORE`0>",
     "a", "Buy the Gem? [`5N`2]:`% ", "dDez"},
};

constexpr std::string_view kMenuPrompt = "What do you wish to buy? [`50 = Nothing`2]:   `% ";

// Runs the market with the shop open on these keys (after its arrival MORE), then leaves.
std::string Visit(HostFixture& host, const Shop& shop, std::string_view keys) {
  EXPECT_EQ(host.RunDoor("yk" + std::string(1, shop.key) + "k" + std::string(keys) + "lk" "gk"),
            0);
  return host.Transcript();
}

TEST(CounterShopTest, MenuKeysOutsideTheItemsGoBackWithoutALine) {
  for (const Shop& shop : kShops) {
    std::string keys = "0\r x1-";
    keys += shop.keys_past_the_items;
    for (char key : keys) {
      HostFixture host;
      const std::string before = host.PlayerFileBytes();
      const std::string transcript = Visit(host, shop, std::string("b") + key);
      EXPECT_NE(transcript.find(std::string(kMenuPrompt) + std::string(shop.main_screen) +
                                std::string(shop.leaving)),
                std::string::npos)
          << shop.name << " key " << int{key} << "\n" << transcript;
      EXPECT_EQ(host.PlayerFileBytes(), before) << shop.name << " key " << int{key};
    }
  }
}

TEST(CounterShopTest, EveryAnswerButYAtThePurchaseEchoesNAndChargesNothing) {
  for (const Shop& shop : kShops) {
    for (char key : std::string_view("nN\r x0")) {
      HostFixture host;
      const std::string before = host.PlayerFileBytes();
      const std::string transcript =
          Visit(host, shop, std::string("b") + shop.quick_item + key);
      EXPECT_NE(transcript.find(std::string(shop.buy_question) + "N\n" +
                                std::string(shop.main_screen) + std::string(shop.leaving)),
                std::string::npos)
          << shop.name << " key " << int{key} << "\n" << transcript;
      EXPECT_EQ(host.PlayerFileBytes(), before) << shop.name << " key " << int{key};
    }
  }
}

TEST(CounterShopTest, EveryMainScreenKeyButBLeavesAndBIsEchoed) {
  for (const Shop& shop : kShops) {
    for (char key : std::string_view("lL\r x0bq")) {
      HostFixture host;
      EXPECT_EQ(host.RunDoor("yk" + std::string(1, shop.key) + "k" + key + "k" "lk" "gk"), 0);
      const std::string after_prompt = host.Transcript().substr(
          host.Transcript().find(shop.main_screen) + shop.main_screen.size());
      if (key == 'b') {
        EXPECT_TRUE(after_prompt.starts_with("B\n\f")) << shop.name << "\n" << after_prompt;
      } else {
        EXPECT_TRUE(after_prompt.starts_with(shop.leaving))
            << shop.name << " key " << int{key} << "\n" << after_prompt;
      }
    }
  }
}

TEST(CounterShopTest, EachVisitStartsWithTheArrival) {
  for (const Shop& shop : kShops) {
    HostFixture host;
    const std::string visit = std::string(1, shop.key) + "k" "lk";
    EXPECT_EQ(host.RunDoor("yk" + visit + visit + "gk"), 0);
    const std::string& transcript = host.Transcript();
    const size_t first = transcript.find(shop.arrival_start);
    ASSERT_NE(first, std::string::npos) << shop.name;
    EXPECT_NE(transcript.find(shop.arrival_start, first + 1), std::string::npos) << shop.name;
  }
}

}  // namespace
}  // namespace quill
