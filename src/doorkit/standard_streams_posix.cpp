#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "base/signal_wait.h"
#include "doorkit/standard_streams.h"

namespace quill {

void PrepareStandardStreams(SignalSource& signals) {
  // The signal descriptor, the first one opened, already tells that none of the three is closed.
  if (TakeRunSignals(signals)) return;
  // One poll tells which of the three are closed (POLLNVAL), without waiting.
  pollfd streams[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  ::poll(streams, 3, 0);
  for (int fd = 0; fd <= 2; ++fd) {
    if (!(streams[fd].revents & POLLNVAL)) continue;
    // open returns the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace quill
