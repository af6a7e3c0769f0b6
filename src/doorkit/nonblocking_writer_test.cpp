// The writer on each kind of descriptor a BBS hands over: it never blocks, says when the reader
// is gone, and leaves the descriptor it was given as it was.
#include "doorkit/nonblocking_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/signal_wait.h"
#include "doorkit/standard_streams.h"
#include "testing/piped_program.h"

namespace quill {
namespace {

TEST(NonBlockingWriterTest, FillsTheReaderWithoutBlockingAndSeesItGo) {
  SignalSource signals;
  PrepareStandardStreams(signals);  // the program's first step: a gone reader fails the write
  struct Case {
    const char* Name;
    int Kind;  // 0 pipe, 1 socket pair, 2 pseudo-terminal
  } cases[] = {{"pipe", 0}, {"socket", 1}, {"terminal", 2}};
  for (const Case& c : cases) {
    int reader = -1, writer_end = -1;
    int pair[2];
    if (c.Kind == 0) {
      ASSERT_EQ(::pipe(pair), 0);
      reader = pair[0], writer_end = pair[1];
    } else if (c.Kind == 1) {
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      reader = pair[0], writer_end = pair[1];
    } else {
      ASSERT_EQ(::openpty(&reader, &writer_end, nullptr, nullptr, nullptr), 0);
    }
    NonBlockingWriter writer = OpenNonBlockingWriter(writer_end);
    const std::string block(64 * 1024, 'x');
    size_t written = 0;
    ssize_t n;
    // Nobody reads: the writer takes what fits and then nothing, without blocking.
    while ((n = WriteNow(writer, block)) > 0) written += static_cast<size_t>(n);
    EXPECT_EQ(n, 0) << c.Name;
    EXPECT_GT(written, 0u) << c.Name;
    // The descriptor the BBS shares stays blocking.
    EXPECT_EQ(::fcntl(writer_end, F_GETFL) & O_NONBLOCK, 0) << c.Name;
    ::close(reader);
    EXPECT_EQ(WriteNow(writer, "y"), -1) << c.Name << ": the reader is gone";
    CloseNonBlockingWriter(writer);
    ::close(writer_end);
  }
}

// Where the descriptor cannot be opened a second time (another user's terminal, no /proc), the
// BBS's own blocking descriptor is written on: still no write waits for long, on a terminal with
// its output processing on (a line end takes two bytes of the room) as on a pipe. Run in a child,
// so that a write that blocks fails the test instead of holding it.
TEST(NonBlockingWriterTest, ADescriptorThatCannotBeOpenedAgainIsFilledWithoutBlocking) {
  for (const bool terminal : {false, true}) {
    const char* name = terminal ? "terminal" : "pipe";
    int reader = -1, writer_end = -1;
    if (terminal) {
      ASSERT_EQ(::openpty(&reader, &writer_end, nullptr, nullptr, nullptr), 0);
    } else {
      int pair[2];
      ASSERT_EQ(::pipe(pair), 0);
      reader = pair[0], writer_end = pair[1];
    }
    testing::PipedProgram child([&] {
      NonBlockingWriter writer = OpenNonBlockingWriter(writer_end, /*reopen=*/false);
      if (writer.OwnsFd) return 2;
      // Line ends all through, so that the terminal's room runs out in the middle of one.
      std::string block;
      while (block.size() < 64 * 1024) block += "a line\n";
      size_t written = 0;
      ssize_t n;
      int empty = 0;
      // Nobody reads: the writer takes what fits and then nothing, again and again.
      while ((n = WriteNow(writer, block)) >= 0 && empty < 20) {
        written += static_cast<size_t>(n);
        empty = n == 0 ? empty + 1 : 0;
      }
      const bool blocking = (::fcntl(writer_end, F_GETFL) & O_NONBLOCK) == 0;
      return n >= 0 && written > 0 && blocking ? 0 : 1;
    });
    EXPECT_EQ(child.WaitExit(), 0) << name << ": -1 is a write that blocked";
    // The reader gone: the write says so, rather than waiting for room that never comes.
    NonBlockingWriter writer = OpenNonBlockingWriter(writer_end, /*reopen=*/false);
    ::close(reader);
    EXPECT_EQ(WriteNow(writer, "y"), -1) << name << ": the reader is gone";
    CloseNonBlockingWriter(writer);
    ::close(writer_end);
  }
}

// On the BBS's own blocking terminal, each write that the timer cuts short goes on from the first
// byte the terminal did not take: a reader who takes a little now and then (so that most writes
// are cut) gets the same bytes as one who reads all the time, line ends and all. The writer is a
// child, as the timer's signal is the process's.
TEST(NonBlockingWriterTest, ACutWriteGoesOnWhereTheTerminalStopped) {
  std::string text;
  for (int line = 0; text.size() < 32 * 1024; ++line) text += "line " + std::to_string(line) + "\n";
  // The bytes the reader gets until the writer is done and the terminal hung up.
  auto received = [&](bool slow) {
    int reader = -1, writer_end = -1;
    if (::openpty(&reader, &writer_end, nullptr, nullptr, nullptr) != 0) return std::string();
    testing::PipedProgram child([&] {
      NonBlockingWriter writer = OpenNonBlockingWriter(writer_end, /*reopen=*/false);
      if (!writer.Timed) return 2;
      for (std::string_view rest = text; !rest.empty();) {
        const ssize_t n = WriteNow(writer, rest);
        if (n < 0) return 1;
        rest.remove_prefix(static_cast<size_t>(n));
        pollfd room{writer_end, POLLOUT, 0};
        if (n == 0) ::poll(&room, 1, -1);
      }
      return 0;
    });
    ::close(writer_end);
    std::string bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(reader, chunk, slow ? 1024 : sizeof chunk)) > 0) {
      bytes.append(chunk, static_cast<size_t>(n));
      // Longer than a write may run: the writer's write waits for room until the timer cuts it.
      if (slow) ::usleep(2 * kCutWriteMs * 1000);
    }
    EXPECT_EQ(child.WaitExit(), 0) << (slow ? "slow" : "fast") << ": 2 is a writer not timed";
    ::close(reader);
    return bytes;
  };
  const std::string fast = received(false);
  // The terminal's output processing makes each line end a CR LF.
  ASSERT_EQ(fast.size(), text.size() + static_cast<size_t>(std::ranges::count(text, '\n')));
  const std::string slow = received(true);
  ASSERT_EQ(slow.size(), fast.size());
  const auto [at, _] = std::ranges::mismatch(slow, fast);
  EXPECT_TRUE(at == slow.end()) << "the bytes differ from byte " << at - slow.begin();
}

// What the kernel holds for the reader shrinks as the reader reads: on a pipe with every read,
// also where the kernel takes no new write yet (a pipe's page is free only once read whole); on
// a socket as each piece sent is read whole.
TEST(NonBlockingWriterTest, TheUnsentQueueShrinksAsTheReaderReads) {
  for (const bool socket : {false, true}) {
    const char* name = socket ? "socket" : "pipe";
    int pair[2];
    ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) : ::pipe(pair), 0);
    NonBlockingWriter writer = OpenNonBlockingWriter(pair[1]);
    const std::string block(64 * 1024, 'x');
    while (WriteNow(writer, block) > 0) {
    }
    const std::optional<size_t> full = UnsentBytes(writer);
    ASSERT_TRUE(full.has_value()) << name;
    EXPECT_GT(*full, 0u) << name;
    std::string taken(socket ? 64 * 1024 : 100, '\0');
    ASSERT_GT(::read(pair[0], taken.data(), taken.size()), 0) << name;
    const std::optional<size_t> after = UnsentBytes(writer);
    ASSERT_TRUE(after.has_value()) << name;
    EXPECT_LT(*after, *full) << name;
    if (!socket) {
      EXPECT_EQ(WriteNow(writer, block), 0) << "a hundred bytes read wake no writer";
    }
    CloseNonBlockingWriter(writer);
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

}  // namespace
}  // namespace quill
