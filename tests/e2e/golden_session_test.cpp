// One long caller's session through every shop and the bank, run through the real QUILLABY on
// pipes from the files of tests/golden/host/ for the player of record 0: the bytes the caller
// gets, and player.dat, bank.dat and the daily news afterwards, must be the golden files' in
// tests/golden/session/, byte for byte. To write them anew from the program as it is:
// QUILL_REGENERATE_GOLDEN=1 build/test/quill_e2e_tests --gtest_filter='GoldenSession*', which
// rewrites the files that differ and fails, showing the difference; read it and the git diff,
// then run again without the setting.
#include "golden_support.h"

namespace quill::testing {
namespace {

// Each entry is typed once the program waits for a key; "\r" ends an amount.
const std::vector<std::string> kSession = {
    // The entrance, into the square.
    "y", " ",
    // Rahkar's pet shop: selling with nothing to sell, a list left with 0, an animal too dear,
    // one declined, one bought; the refusal while one is held; a sale declined, a sale taken; a
    // second animal bought and kept; out with the kick.
    "r", " ", "s", " ", "b", "0", "b", "o", "y", " ", "b", "b", "n", "b", "c", "y", " ", "b", " ",
    "s", "n", "s", "y", " ", "b", "d", "y", " ", "k", " ",
    // April's clothes shop: an outfit bought, the refusal, a sale declined, a sale taken, the
    // clown suit bought; out with an unnamed key, which takes the leaving path.
    "a", " ", "b", "e", "y", " ", "b", " ", "s", "n", "s", "y", " ", "b", "c", "y", " ", "x", " ",
    // Miles' restaurant: a cheeseburger with fries, a hamburger without, fries alone declined,
    // a menu left with 0.
    "e", " ", "b", "b", "y", "y", " ", "b", "a", "n", "y", " ", "b", "e", "n", "b", "0", "l", " ",
    // Carl's rare items: a gem, a horse, the second horse refused, a kid; a kid declined.
    "c", " ", "b", "a", "y", " ", "b", "b", "y", " ", "b", "b", " ", "b", "c", "y", " ", "b", "c",
    "n", "l", " ",
    // The bank: hit points up to the ceiling and past it, all gold deposited, more forest
    // fights than held, the kind menu left unchosen; user fights withdrawn with "all", gold
    // withdrawn, more hit points than banked, a line that is no number; out, saving.
    "u", "d", "h", "5\r", " ", "d", "h", "10\r", " ", "d", "g", "1\r", " ", "d", "f", "999\r", " ",
    "d", "x", "w", "u", "1\r", " ", "w", "g", "2500\r", " ", "w", "h", "30000\r", " ", "w", "f",
    "many\r", " ", "l", " ",
    // The square once more, and out of the market.
    "g", " "};

TEST(GoldenSession, EveryShopAndTheBankByteForByte) {
  HostFixture host;
  UseGoldenHost(host, 0);

  const GoldenRun run = RunOnPipes(host, kSession);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Log, "") << "the local log holds only the kit's notices";
  ExpectGolden("session/caller.bytes", run.Output);
  ExpectGolden("session/player.dat", host.ReadFile("host/player.dat"));
  ExpectGolden("session/bank.dat", host.ReadFile("program/bank.dat"));
  ExpectGolden("session/lognow.txt", host.ReadFile("host/lognow.txt"));
  EXPECT_FALSE(host.Exists("host/player.daX"));
  EXPECT_FALSE(host.Exists("program/bank.daX"));
  EXPECT_FALSE(host.Exists("ERROR.LOG"));
}

}  // namespace
}  // namespace quill::testing
