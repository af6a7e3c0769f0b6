// The line's one wait: a poll() on the caller's descriptors, the local keyboard and the signal
// pipe, with a timeout from the limits on the one clock. It sleeps until something happens.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/clock.h"
#include "base/program_end.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"

namespace quill {
namespace {

// How long the rest of an escape sequence from the local keyboard is awaited.
constexpr int kEscapeWaitMs = 100;

// With telnet, the caller's text goes on the wire escaped, after what is already there.
std::string& Outgoing() {
  if (!g_line.telnet) return g_line.caller.pending;
  TelnetEscape(g_line.caller.pending, &g_line.wire);
  g_line.caller.pending.clear();
  return g_line.wire;
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Writes as much as the caller takes now. False when the line is gone.
bool WriteSome() {
  std::string& out = Outgoing();
  const ssize_t n = g_line.is_socket ? ::send(g_line.output_fd, out.data(), out.size(),
                                              MSG_DONTWAIT | MSG_NOSIGNAL)
                                     : ::write(g_line.output_fd, out.data(), out.size());
  if (n > 0) {
    out.erase(0, static_cast<size_t>(n));
    return true;
  }
  return n < 0 && WouldBlock(errno);
}

void ReadCaller() {
  char chunk[4096];
  const ssize_t n = g_line.is_socket ? ::recv(g_line.input_fd, chunk, sizeof chunk, MSG_DONTWAIT)
                                     : ::read(g_line.input_fd, chunk, sizeof chunk);
  if (n < 0 && WouldBlock(errno)) return;
  if (n < 0) LineDropped();  // EIO, ECONNRESET: the connection is broken
  if (n == 0) {
    g_line.input_ended = true;
    return;
  }
  const std::string_view bytes(chunk, static_cast<size_t>(n));
  if (!g_line.telnet) {
    g_line.caller_input.append(bytes);
    return;
  }
  std::string reply;
  TelnetReceive(g_line.telnet_state, bytes, &g_line.caller_input, &reply);
  Outgoing() += reply;
}

void ReadKeyboard() {
  char chunk[256];
  const ssize_t n = ::read(g_line.keyboard_fd, chunk, sizeof chunk);
  if (n < 0 && WouldBlock(errno)) return;
  if (n <= 0) {
    // In LOCAL mode these are the caller's keys; elsewhere the sysop's terminal is gone and the
    // caller plays on.
    if (g_line.mode == LineMode::kLocal) g_line.input_ended = true;
    g_line.keyboard_fd = -1;
    return;
  }
  g_line.keyboard_input.append(chunk, static_cast<size_t>(n));
  const bool escape_waits = g_line.keyboard_input.front() == '\x1b';
  if (escape_waits && g_line.escape_wait_ends == 0)
    g_line.escape_wait_ends = NowMs() + kEscapeWaitMs;
}

void ActOnSignals() {
  const LineSignals came = TakeLineSignals();
  if (came.hang_up) LineDropped();
  if (came.interrupt) EndProgram(255);  // Ctrl-Break
  if (came.resized) ResizeStatusLine();
}

std::string CountText(int64_t count, std::string_view unit) {
  return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

void ActOnLimits() {
  for (;;) {
    const int64_t now = NowMs();
    switch (DueLimitEvent(g_line.timers, now)) {
      case LimitEvent::kNone:
        return;
      case LimitEvent::kTimeWarning:
        CallerNotice("(*** " + CountText(MinutesLeft(g_line.timers, now).value_or(0), "minute") +
                     " left in this door ***)");
        break;
      case LimitEvent::kTimeUp:
        if (!g_line.settings.timeout_text.empty()) CallerNotice("(*** Time limit exceeded ***)");
        CallerNotice("");
        EndProgram(0);
      case LimitEvent::kInactivityWarning:
        CallerNotice("(*** Are you still there? Press a key within " +
                     CountText(InactivityWarningLeadMs(g_line.timers) / 1000, "second") + " ***)");
        break;
      case LimitEvent::kInactivityEnd:
        CallerNotice("(*** No key for too long, returning you to the BBS ***)");
        EndProgram(0);
    }
  }
}

// Milliseconds until the next thing on the clock, -1 for none.
int TimeoutMs() {
  std::optional<int64_t> due = NextLimitDue(g_line.timers);
  auto earliest = [&](int64_t at) { due = due ? std::min(*due, at) : at; };
  if (g_line.escape_wait_ends) earliest(g_line.escape_wait_ends);
  if (g_line.status_screen) {
    if (const auto change = NextMinuteChange(g_line.timers, NowMs())) earliest(*change);
  }
  if (!due) return -1;
  return static_cast<int>(std::clamp<int64_t>(*due - NowMs(), 0, INT_MAX));
}

}  // namespace

void WaitForLine() {
  DrawStatusLineIfDue();
  if (g_line.local.fd >= 0) StreamFlush(g_line.local);
  const bool sending = !Outgoing().empty() && !g_line.caller_gone;
  pollfd fds[4];
  nfds_t count = 0;
  auto watch = [&](int fd, short events) {
    fds[count] = {fd, events, 0};
    return static_cast<int>(count++);
  };
  watch(LineSignalFd(), POLLIN);
  int input = -1, output = -1, keyboard = -1;
  if (g_line.input_fd >= 0 && !g_line.input_ended) input = watch(g_line.input_fd, POLLIN);
  if (sending) {
    if (input >= 0 && g_line.output_fd == g_line.input_fd) {
      output = input;
      fds[input].events |= POLLOUT;
    } else {
      output = watch(g_line.output_fd, POLLOUT);
    }
  }
  if (g_line.keyboard_fd >= 0) keyboard = watch(g_line.keyboard_fd, POLLIN);

  const int ready = ::poll(fds, count, TimeoutMs());
  ActOnSignals();
  if (ready > 0) {
    constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
    // What was written before the wait goes out before a drop is noticed.
    if (output >= 0 && (fds[output].revents & (POLLOUT | kGone)) && !WriteSome()) LineDropped();
    if (input >= 0 && (fds[input].revents & (POLLIN | kGone))) ReadCaller();
    if (keyboard >= 0 && (fds[keyboard].revents & (POLLIN | kGone))) ReadKeyboard();
  }
  ActOnLimits();
}

void SendToCaller() {
  DrawStatusLineIfDue();
  while (!Outgoing().empty() && !g_line.caller_gone) WaitForLine();
}

void SendBeforeEnd(int milliseconds) {
  DrawStatusLineIfDue();
  const int64_t deadline = NowMs() + milliseconds;
  while (!Outgoing().empty()) {
    pollfd out{g_line.output_fd, POLLOUT, 0};
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    const int ready = ::poll(&out, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !WriteSome()) break;
  }
  Outgoing().clear();
}

}  // namespace quill
