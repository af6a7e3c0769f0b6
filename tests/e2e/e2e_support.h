// What the kit's end-to-end tests share: walking the real program to the market square and
// proving that the caller's record was written back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/host_fixture.h"
#include "testing/piped_program.h"
#include "testing/pty_terminal.h"

namespace quill::testing {

// From the entrance into the market square.
inline void WalkIntoTheSquare(PtyTerminal& term) {
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("What do you wish to do? [G]:")) << term.ScreenText();
}

// While the program runs, the caller's record on disk is spoilt; only the program's own write at
// its end can put the record it holds back. Player 0 starts with 1000 gold.
inline void SpoilTheRecordOnDisk(HostFixture& host) {
  PlayerRecord spoilt = host.ReadPlayer(0);
  spoilt.Gold = 1;
  spoilt.Raw = EncodePlayerRecord(spoilt);
  host.WritePlayer(0, spoilt);
}

inline void ExpectTheRecordSaved(const HostFixture& host, const std::string& context) {
  EXPECT_EQ(host.ReadPlayer(0).Gold, 1000) << context << ": the record was not written back";
  EXPECT_FALSE(host.Exists("host/player.daX")) << context << ": the lock file is still there";
}

}  // namespace quill::testing
