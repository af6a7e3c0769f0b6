// The line's one wait: a poll() on the caller's descriptors, the local keyboard, the local
// side's output and the signal descriptor, with a timeout from the limits on the one clock. It
// sleeps until something happens; no write in it ever blocks.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/clock.h"
#include "base/program_end.h"
#include "base/signal_wait.h"
#include "doorkit/line.h"
#include "doorkit/line_signals.h"

namespace quill {
namespace {

// How long the rest of an escape sequence is awaited. A terminal sends a key's sequence at once;
// it comes in one read, or in two a moment apart where a connection splits it.
constexpr int kEscapeWaitMs = 100;
// Input held untaken (the caller's or the keyboard's) up to which more is read.
constexpr size_t kInputHeldMax = 4096;
// Output the sysop's screen or the log may leave unread, room for a screen a little slower than
// the caller's; past it that side's output is given up, since a stuck local terminal must not
// hold the caller up.
constexpr size_t kLocalOutputMax = 4 * kCallerOutputMax;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

// With telnet, the caller's text goes on the wire escaped, after what is already there.
std::string& Outgoing(CallerSide& caller) {
  if (!caller.telnet) return caller.stream.pending;
  TelnetEscape(caller.stream.pending, &caller.wire);
  caller.stream.pending.clear();
  return caller.wire;
}

bool Sending(CallerSide& caller) { return !caller.gone && !Outgoing(caller).empty(); }

// Writes as much as the caller takes now. False when the line is gone.
bool WriteCaller(CallerSide& caller, Clock& clock) {
  std::string& out = Outgoing(caller);
  const ssize_t n = WriteNow(caller.writer, out);
  if (n < 0) return false;
  if (n > 0) {
    out.erase(0, static_cast<size_t>(n));
    caller.progress_ms = clock.NowMs();
    caller.unsent.reset();
  }
  return true;
}

// Whether the caller took some of what the kernel holds since the last look: a reader slower
// than the kernel's buffers wake a writer for is still a reader.
bool QueueMoved(CallerSide& caller) {
  const std::optional<size_t> before = caller.unsent;
  caller.unsent = UnsentBytes(caller.writer);
  return before && caller.unsent && *caller.unsent < *before;
}

bool LocalSending(const LocalSide& local) {
  return local.writer.fd >= 0 && !local.stream.pending.empty();
}

// Writes what the local side takes now. A side that is gone, or that has fallen too far behind,
// loses its output; the colour in force is then unknown.
void WriteLocal(LocalSide& local) {
  std::string& out = local.stream.pending;
  if (local.writer.fd < 0) out.clear();  // nothing goes there any more
  if (out.empty()) return;
  const ssize_t n = WriteNow(local.writer, out);
  if (n > 0) out.erase(0, static_cast<size_t>(n));
  if (n < 0) {
    CloseNonBlockingWriter(local.writer);
    // The stream wrote on the writer's descriptor, which a file opened later may now hold.
    local.stream.fd = -1;
    local.stream.writer = nullptr;
  }
  if (n < 0 || out.size() > kLocalOutputMax) {
    out.clear();
    local.stream.shown = -1;
  }
}

void ReadCaller(Line& line) {
  CallerSide& caller = line.caller;
  char chunk[4096];
  const ssize_t n = ::read(caller.input_fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n < 0) LineDropped(line);  // EIO, ECONNRESET: the connection is broken
  if (n == 0) {
    caller.input_ended = true;
    return;
  }
  const std::string_view bytes(chunk, static_cast<size_t>(n));
  const size_t before = caller.input.size();
  if (caller.telnet) {
    std::string reply;
    TelnetReceive(caller.telnet_state, bytes, &caller.input, &reply);
    Outgoing(caller) += reply;
  } else {
    caller.input.append(bytes);
  }
  if (caller.input.find('\x1b', before) != std::string::npos) {
    caller.escape_wait_ends = line.env->Time.NowMs() + kEscapeWaitMs;
  }
}

void ReadKeyboard(Line& line) {
  LocalSide& local = line.local;
  char chunk[256];
  const ssize_t n = ::read(local.keyboard_fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    // In LOCAL mode these are the caller's keys; elsewhere the sysop's terminal is gone and the
    // caller plays on.
    if (line.mode == LineMode::kLocal) line.caller.input_ended = true;
    local.keyboard_fd = -1;
    return;
  }
  local.keyboard_input.append(chunk, static_cast<size_t>(n));
  const bool escape_waits = local.keyboard_input.front() == '\x1b';
  if (escape_waits && local.escape_wait_ends == 0)
    local.escape_wait_ends = line.env->Time.NowMs() + kEscapeWaitMs;
}

std::string CountText(int64_t count, std::string_view unit) {
  return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

// Output that has not moved for the inactivity time is a line that no one reads any more.
int64_t StallMs(const Line& line) {
  return line.timers.inactivity_ms > 0 ? line.timers.inactivity_ms : kOutputStallMs;
}

// Acts on the limit event that is due; false when none is.
bool ActOnLimitEvent(Line& line) {
  const int64_t now = line.env->Time.NowMs();
  switch (DueLimitEvent(line.timers, now)) {
    case LimitEvent::kNone:
      return false;
    case LimitEvent::kTimeWarning:
      CallerNotice(line, "(*** " + CountText(MinutesLeft(line.timers, now).value_or(0), "minute") +
                             " left in this door ***)");
      return true;
    case LimitEvent::kTimeUp:
      if (!line.settings.timeout_text.empty()) CallerNotice(line, "(*** Time limit exceeded ***)");
      CallerNotice(line, "");
      EndProgram(0);
    case LimitEvent::kInactivityWarning:
      CallerNotice(line, "(*** Are you still there? Press a key within " +
                             CountText(InactivityWarningLeadMs(line.timers) / 1000, "second") +
                             " ***)");
      return true;
    case LimitEvent::kInactivityEnd:
      CallerNotice(line, "(*** No key for too long, returning you to the BBS ***)");
      EndProgram(0);
  }
  return false;
}

void ActOnLimits(Line& line) {
  while (ActOnLimitEvent(line)) {
  }
  // After the limits: a caller without keys who also stopped reading reached the inactivity
  // limit first, since the output moved after the last key.
  CallerSide& caller = line.caller;
  if (Sending(caller) && line.env->Time.NowMs() - caller.progress_ms >= StallMs(line)) {
    if (!QueueMoved(caller)) LineDropped(line);
    caller.progress_ms = line.env->Time.NowMs();
  }
}

// Milliseconds until the next thing on the clock, -1 for none.
int TimeoutMs(Line& line, bool sending) {
  std::optional<int64_t> due = NextLimitDue(line.timers);
  auto earliest = [&](int64_t at) { due = due ? std::min(*due, at) : at; };
  if (line.local.escape_wait_ends) earliest(line.local.escape_wait_ends);
  if (line.caller.escape_wait_ends > line.env->Time.NowMs()) {
    earliest(line.caller.escape_wait_ends);
  }
  if (line.status.shown) {
    if (const auto change = NextMinuteChange(line.timers, line.env->Time.NowMs()))
      earliest(*change);
  }
  if (sending) earliest(line.caller.progress_ms + StallMs(line));
  if (!due) return -1;
  return static_cast<int>(std::clamp<int64_t>(*due - line.env->Time.NowMs(), 0, INT_MAX));
}

// Whether keys have come that are not taken yet, read or still on the caller's descriptor.
bool KeysWaiting(const Line& line) {
  if (!line.caller.input.empty() || !line.local.keyboard_input.empty()) return true;
  int unread = 0;
  return line.caller.input_fd >= 0 && ::ioctl(line.caller.input_fd, FIONREAD, &unread) == 0 &&
         unread > 0;
}

}  // namespace

void WaitForLine(Line& line) {
  CallerSide& caller = line.caller;
  LocalSide& local = line.local;
  DrawStatusLineIfDue(line);
  WriteLocal(local);
  // A caller who takes the output now gets it without a poll first: a screen is then one
  // write, and the next wait's poll is for the next key.
  if (Sending(caller)) {
    if (!WriteCaller(caller, line.env->Time)) LineDropped(line);
    if (!Sending(caller)) {
      ActOnLimits(line);
      return;
    }
  }
  const bool sending = Sending(caller);
  if (!sending) caller.progress_ms = line.env->Time.NowMs();
  // Output that waits: how much of it the kernel holds now, to tell at the stall whether it moved.
  if (sending && !caller.unsent) caller.unsent = UnsentBytes(caller.writer);
  pollfd fds[5];
  nfds_t count = 0;
  auto watch = [&](int fd, short events) {
    fds[count] = {fd, events, 0};
    return static_cast<int>(count++);
  };
  const int signals = watch(SignalWakeFd(line.env->Signals), POLLIN);
  int input = -1, output = -1, local_output = -1, keyboard = -1;
  // Nothing more is read while the caller's output is full or enough input waits: whatever the
  // caller sends, the memory held stays bounded.
  const bool room = Outgoing(caller).size() <= kCallerOutputMax;
  if (caller.input_fd >= 0 && !caller.input_ended && room && caller.input.size() < kInputHeldMax) {
    input = watch(caller.input_fd, POLLIN);
  }
  if (sending) {
    if (input >= 0 && caller.writer.fd == caller.input_fd) {
      output = input;
      fds[input].events |= POLLOUT;
    } else {
      output = watch(caller.writer.fd, POLLOUT);
    }
  }
  if (LocalSending(local)) local_output = watch(local.writer.fd, POLLOUT);
  if (local.keyboard_fd >= 0 && local.keyboard_input.size() < kInputHeldMax) {
    keyboard = watch(local.keyboard_fd, POLLIN);
  }

  const int ready = ::poll(fds, count, TimeoutMs(line, sending));
  ActOnLineSignals(line, ready < 0 || (fds[signals].revents & POLLIN));
  if (ready > 0) {
    // What was written before the wait goes out before a drop is noticed.
    if (output >= 0 && (fds[output].revents & (POLLOUT | kGone)) &&
        !WriteCaller(caller, line.env->Time)) {
      LineDropped(line);
    }
    if (local_output >= 0 && (fds[local_output].revents & (POLLOUT | kGone))) WriteLocal(local);
    if (input >= 0 && (fds[input].revents & (POLLIN | kGone))) ReadCaller(line);
    if (keyboard >= 0 && (fds[keyboard].revents & (POLLIN | kGone))) ReadKeyboard(line);
  }
  if (!Sending(caller)) caller.progress_ms = line.env->Time.NowMs();
  ActOnLimits(line);
}

void SendToCaller(Line& line) {
  DrawStatusLineIfDue(line);
  while (Sending(line.caller)) WaitForLine(line);
  WriteLocal(line.local);
}

void WaitForRoom(Line& line) {
  while (!line.caller.gone && Outgoing(line.caller).size() > kCallerOutputMax) {
    // A caller whose keys wait for room is typing, not away: whether such a line is still
    // read is for the output's stall to decide.
    if (KeysWaiting(line)) NoteKey(line.timers, line.env->Time.NowMs());
    WaitForLine(line);
    ActOnSysopKeys(line);
  }
}

void SendBeforeEnd(Line& line, int milliseconds) {
  CallerSide& caller = line.caller;
  LocalSide& local = line.local;
  DrawStatusLineIfDue(line);
  const int64_t deadline = line.env->Time.NowMs() + milliseconds;
  for (;;) {
    const bool to_caller = caller.writer.fd >= 0 && Sending(caller);
    if (!to_caller && !LocalSending(local)) break;
    const int64_t left = deadline - line.env->Time.NowMs();
    if (left <= 0) break;
    pollfd fds[2];
    nfds_t count = 0;
    const int caller_at = to_caller ? static_cast<int>(count++) : -1;
    if (caller_at >= 0) fds[caller_at] = {caller.writer.fd, POLLOUT, 0};
    const int local_at = LocalSending(local) ? static_cast<int>(count++) : -1;
    if (local_at >= 0) fds[local_at] = {local.writer.fd, POLLOUT, 0};
    const int ready = ::poll(fds, count, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (caller_at >= 0 && fds[caller_at].revents && !WriteCaller(caller, line.env->Time))
      caller.gone = true;
    if (local_at >= 0 && fds[local_at].revents) WriteLocal(local);
  }
  Outgoing(caller).clear();
  local.stream.pending.clear();
}

}  // namespace quill
