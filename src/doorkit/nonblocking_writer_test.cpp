// The writer on each kind of descriptor a BBS hands over: it never blocks, says when the reader
// is gone, and leaves the descriptor it was given as it was.
#include "doorkit/nonblocking_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "base/signal_wait.h"
#include "doorkit/standard_streams.h"

namespace quill {
namespace {

TEST(NonBlockingWriterTest, FillsTheReaderWithoutBlockingAndSeesItGo) {
  SignalSource signals;
  PrepareStandardStreams(signals);  // the program's first step: a gone reader fails the write
  struct Case {
    const char* name;
    int kind;  // 0 pipe, 1 socket pair, 2 pseudo-terminal
  } cases[] = {{"pipe", 0}, {"socket", 1}, {"terminal", 2}};
  for (const Case& c : cases) {
    int reader = -1, writer_end = -1;
    int pair[2];
    if (c.kind == 0) {
      ASSERT_EQ(::pipe(pair), 0);
      reader = pair[0], writer_end = pair[1];
    } else if (c.kind == 1) {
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
    EXPECT_EQ(n, 0) << c.name;
    EXPECT_GT(written, 0u) << c.name;
    // The descriptor the BBS shares stays blocking.
    EXPECT_EQ(::fcntl(writer_end, F_GETFL) & O_NONBLOCK, 0) << c.name;
    ::close(reader);
    EXPECT_EQ(WriteNow(writer, "y"), -1) << c.name << ": the reader is gone";
    CloseNonBlockingWriter(writer);
    ::close(writer_end);
  }
}

}  // namespace
}  // namespace quill
