// Output that never blocks the process: the caller's and the sysop's bytes go to a descriptor
// that takes what fits now and says so, and the line's one wait goes on acting on keys, limits
// and signals while a reader is slow or has stopped reading.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace quill {

struct NonBlockingWriter {
  int fd = -1;             // written on, and polled for room
  bool is_socket = false;  // sent to with MSG_DONTWAIT
  bool owns_fd = false;    // a descriptor of its own, opened for this and closed at the end
  // A descriptor that may block (no copy of its own could be opened): it gets at most one pipe
  // buffer at a time, and only after poll() has said there is room.
  bool chunked = false;
};

// A writer for the descriptor. A pipe or a terminal is opened a second time, non-blocking, so
// that the flag stays off the descriptor the BBS shares with the module.
NonBlockingWriter OpenNonBlockingWriter(int fd);
// Writes what the reader takes now: the bytes taken, 0 when none fit now, -1 when the reader
// is gone.
ssize_t WriteNow(const NonBlockingWriter& writer, std::string_view bytes);
void CloseNonBlockingWriter(NonBlockingWriter& writer);

}  // namespace quill
