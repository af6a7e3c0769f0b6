#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "doorkit/standard_streams.h"

namespace quill {

void PrepareStandardStreams() {
  // One poll tells which of the three are closed (POLLNVAL), without waiting.
  pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  ::poll(streams, 3, 0);
  for (int fd = 0; fd <= 2; ++fd) {
    if (!(streams[fd].revents & POLLNVAL)) continue;
    // open returns the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quill
