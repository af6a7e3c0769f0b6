// What the restaurant and the rare items shop do alike: the keys that lead nowhere at each
// question, and the way out. Their screens word for word are golden files of the end-to-end
// tests (tests/golden/screens/).
#include <gtest/gtest.h>

#include <string>

#include "testing/host_fixture.h"
#include "testing/scripted_door.h"

namespace quill {
namespace {

using testing::HostFixture;

struct Shop {
  const char* Name;
  char Key;  // at the market square
  std::string_view ArrivalStart;
  std::string_view LeavingStart;
  const char* QuickItem;         // a menu key whose order goes straight to the price
  std::string_view BuyQuestion;  // of that item
  std::string_view KeysPastTheItems;
};

const Shop kShops[] = {
    {"restaurant", 'e', "\f`2You smell a delicious aroma", "\f`2As you walk out the restaurant",
     "e", "Buy the food? [`5N`2]:`% ", "fFgz"},
    {"rare items shop", 'c', "\f`2You enter the store", "\f`2As you walk out the store", "a",
     "Buy the Gem? [`5N`2]:`% ", "dDez"},
};

constexpr std::string_view kMainPrompt = "What do you wish to do? [`5L`2]:`% ";
constexpr std::string_view kMenuPrompt = "What do you wish to buy? [`50 = Nothing`2]:   `% ";

// Runs the market with the shop open on these keys (after its arrival MORE), then leaves.
std::string Visit(HostFixture& host, const Shop& shop, std::string_view keys) {
  EXPECT_EQ(host.RunDoor("yk" + std::string(1, shop.Key) + "k" + std::string(keys) + "lkgk"), 0);
  return host.Transcript();
}

// After the question, the screen clears with nothing written first, and the main screen that
// follows is the one that the last key leaves.
void ExpectBackAtTheMainScreen(const std::string& transcript, const Shop& shop,
                               std::string_view question, const std::string& name) {
  const size_t asked = transcript.find(question);
  ASSERT_NE(asked, std::string::npos) << name << "\n" << transcript;
  EXPECT_EQ(transcript.substr(asked + question.size(), 1), "\f") << name << "\n" << transcript;
  EXPECT_NE(transcript.find(std::string(kMainPrompt) + std::string(shop.LeavingStart), asked),
            std::string::npos)
      << name << "\n"
      << transcript;
}

TEST(CounterShopTest, MenuKeysOutsideTheItemsGoBackWithoutALine) {
  for (const Shop& shop : kShops) {
    std::string keys = "0\r x1-";
    keys += shop.KeysPastTheItems;
    for (char key : keys) {
      const std::string name = std::string(shop.Name) + " key " + std::to_string(int{key});
      HostFixture host;
      const std::string before = host.PlayerFileBytes();
      ExpectBackAtTheMainScreen(Visit(host, shop, std::string("b") + key), shop, kMenuPrompt, name);
      EXPECT_EQ(host.PlayerFileBytes(), before) << name;
    }
  }
}

TEST(CounterShopTest, EveryAnswerButYAtThePurchaseEchoesNAndChargesNothing) {
  for (const Shop& shop : kShops) {
    for (char key : std::string_view("nN\r x0")) {
      const std::string name = std::string(shop.Name) + " key " + std::to_string(int{key});
      HostFixture host;
      const std::string before = host.PlayerFileBytes();
      ExpectBackAtTheMainScreen(Visit(host, shop, std::string("b") + shop.QuickItem + key), shop,
                                std::string(shop.BuyQuestion) + "N\n", name);
      EXPECT_EQ(host.PlayerFileBytes(), before) << name;
    }
  }
}

TEST(CounterShopTest, EveryMainScreenKeyButBLeavesAndBIsEchoed) {
  for (const Shop& shop : kShops) {
    for (char key : std::string_view("lL\r x0bq")) {
      HostFixture host;
      EXPECT_EQ(host.RunDoor("yk" + std::string(1, shop.Key) + "k" + key + "klkgk"), 0);
      const std::string& transcript = host.Transcript();
      const size_t prompt = transcript.find(kMainPrompt);
      ASSERT_NE(prompt, std::string::npos) << shop.Name << "\n" << transcript;
      const std::string after_prompt = transcript.substr(prompt + kMainPrompt.size());
      if (key == 'b') {
        EXPECT_TRUE(after_prompt.starts_with("B\n\f")) << shop.Name << "\n" << after_prompt;
      } else {
        EXPECT_TRUE(after_prompt.starts_with(shop.LeavingStart))
            << shop.Name << " key " << int{key} << "\n"
            << after_prompt;
      }
    }
  }
}

TEST(CounterShopTest, EachVisitStartsWithTheArrival) {
  for (const Shop& shop : kShops) {
    HostFixture host;
    const std::string visit = std::string(1, shop.Key) + "klk";
    EXPECT_EQ(host.RunDoor("yk" + visit + visit + "gk"), 0);
    const std::string& transcript = host.Transcript();
    const size_t first = transcript.find(shop.ArrivalStart);
    ASSERT_NE(first, std::string::npos) << shop.Name;
    EXPECT_NE(transcript.find(shop.ArrivalStart, first + 1), std::string::npos) << shop.Name;
  }
}

}  // namespace
}  // namespace quill
