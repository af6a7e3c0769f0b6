// What the kit's end-to-end tests share: walking the real program to the market square and
// proving that the caller's record was written back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "testing/host_fixture.h"
#include "testing/piped_program.h"
#include "testing/process_state.h"
#include "testing/pty_terminal.h"

namespace quill::testing {

// The bytes the caller has got: a piped program's standard output (a telnet client's data has its
// own overload).
inline const std::string& ReceivedBytes(const PipedProgram& program) { return program.Output(); }

// Sends keys as a caller presses them, each a moment after the last: once the program has read
// what came before, and then waits until it has read them, so that they come in a read of their
// own.
template <typename Caller>
void SendAlone(Caller& caller, pid_t program, std::string_view keys) {
  const int64_t reads = ReadsMade(program);
  caller.Send(keys);
  ASSERT_TRUE(WaitForState([&] { return ReadsMade(program) > reads; }))
      << "the program never read the keys";
}

// What the caller gets for the keys, up to the end of the text that the program then shows;
// whatever keys sent before made of the screen comes first.
template <typename Caller>
std::string AnswerTo(Caller& caller, std::string_view keys, std::string_view text) {
  const size_t from = ReceivedBytes(caller).size();
  auto shown = [&](const auto&...) {
    return ReceivedBytes(caller).find(text, from) != std::string::npos;
  };
  caller.Send(keys);
  if (!caller.WaitUntil(shown, kHungMs)) {
    ADD_FAILURE() << "no \"" << text << "\" after the keys:\n"
                  << ReceivedBytes(caller).substr(from);
    return "";
  }
  return ReceivedBytes(caller).substr(from,
                                      ReceivedBytes(caller).find(text, from) + text.size() - from);
}

// From the entrance into the market square.
inline void WalkIntoTheSquare(PtyTerminal& term) {
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:")) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitFor("<MORE>")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("What do you wish to do? [G]:")) << term.ScreenText();
}

// While the program runs, the host game on another node changes the caller's record on disk
// (player 0 starts with 1000 gold, and now has 1), and player.dat is dated long ago: the
// program's save at its end writes the run's own record over it, so the gold is the run's again
// and the file's date moves.
inline void SpoilTheRecordOnDisk(HostFixture& host) {
  PlayerRecord spoilt = host.ReadPlayer(0);
  spoilt.Gold = 1;
  spoilt.Raw = EncodePlayerRecord(spoilt);
  host.WritePlayer(0, spoilt);
  const timespec long_ago[2] = {{1, 0}, {1, 0}};
  ::utimensat(AT_FDCWD, host.Path("host/player.dat").c_str(), long_ago, 0);
}

inline void ExpectTheRecordSaved(const HostFixture& host, const std::string& context) {
  struct stat info {};
  ::stat(host.Path("host/player.dat").c_str(), &info);
  EXPECT_GT(info.st_mtim.tv_sec, 1) << context << ": the record was not written back";
  EXPECT_EQ(host.ReadPlayer(0).Gold, 1000) << context << ": the run's record was not written";
  EXPECT_FALSE(host.Exists("host/player.daX")) << context << ": the lock file is still there";
}

}  // namespace quill::testing
