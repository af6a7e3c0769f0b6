// Output that never blocks the process: the caller's and the sysop's bytes go to a descriptor
// that takes what fits now and says so, and the line's one wait goes on acting on keys, limits
// and signals while a reader is slow or has stopped reading.
//
// The BBS's own descriptor keeps its flags. A pipe or a terminal is opened a second time,
// non-blocking, through /proc/self/fd. Where that is refused (the terminal belongs to another
// user, there is no /proc) the BBS's blocking descriptor is written on in a way that cannot
// wait for long: a pipe gets at most PIPE_BUF bytes, and only once poll() has said there is
// room (a pipe with room takes such a write whole); a terminal's room promises nothing (a line
// end may take two bytes, a pseudo-terminal's room is its peer's buffer), so a timer cuts each
// write short after kCutWriteMs, and the write returns what the terminal took by then.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace quill {

// How long a write on a terminal that may block is let run.
inline constexpr int kCutWriteMs = 20;

struct NonBlockingWriter {
  int Fd = -1;            // written on, and polled for room
  bool IsSocket = false;  // sent to with MSG_DONTWAIT
  bool OwnsFd = false;    // a descriptor of its own, opened for this and closed at the end
  // The BBS's blocking pipe: at most PIPE_BUF at a time, after poll() has said there is room.
  bool Chunked = false;
  // The BBS's blocking terminal: each write cut short by `Timer`.
  bool Timed = false;
  timer_t Timer{};
  // The ioctl that tells the bytes the kernel holds for the reader, not yet taken (SIOCOUTQ,
  // TIOCOUTQ, FIONREAD); 0 where there is none.
  unsigned long QueueRequest = 0;
};

// A writer for the descriptor. reopen false: as where the second opening is refused.
NonBlockingWriter OpenNonBlockingWriter(int fd, bool reopen = true);
// Writes what the reader takes now: the bytes taken, 0 when none fit now, -1 when the reader
// is gone. Never waits longer than kCutWriteMs.
ssize_t WriteNow(const NonBlockingWriter& writer, std::string_view bytes);
// The bytes the kernel holds that the reader has not taken yet; nothing where it cannot tell.
// A queue that shrinks is a reader who reads, however slowly.
std::optional<size_t> UnsentBytes(const NonBlockingWriter& writer);
void CloseNonBlockingWriter(NonBlockingWriter& writer);

}  // namespace quill
