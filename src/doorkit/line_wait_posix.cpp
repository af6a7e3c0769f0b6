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
  if (!caller.Telnet) return caller.Stream.Pending;
  TelnetEscape(caller.Stream.Pending, &caller.Wire);
  caller.Stream.Pending.clear();
  return caller.Wire;
}

bool Sending(CallerSide& caller) { return !caller.Gone && !Outgoing(caller).empty(); }

// Writes as much as the caller takes now. False when the line is gone.
bool WriteCaller(CallerSide& caller, Clock& clock) {
  std::string& out = Outgoing(caller);
  const ssize_t n = WriteNow(caller.Writer, out);
  if (n < 0) return false;
  if (n > 0) {
    out.erase(0, static_cast<size_t>(n));
    caller.ProgressMs = clock.NowMs();
    caller.Unsent.reset();
  }
  return true;
}

// Whether the caller took some of what the kernel holds since the last look: a reader slower
// than the kernel's buffers wake a writer for is still a reader.
bool QueueMoved(CallerSide& caller) {
  const std::optional<size_t> before = caller.Unsent;
  caller.Unsent = UnsentBytes(caller.Writer);
  return before && caller.Unsent && *caller.Unsent < *before;
}

bool LocalSending(const LocalSide& local) {
  return local.Writer.Fd >= 0 && !local.Stream.Pending.empty();
}

// Writes what the local side takes now. A side that is gone, or that has fallen too far behind,
// loses its output; the colour in force is then unknown.
void WriteLocal(LocalSide& local) {
  std::string& out = local.Stream.Pending;
  if (local.Writer.Fd < 0) out.clear();  // nothing goes there any more
  if (out.empty()) return;
  const ssize_t n = WriteNow(local.Writer, out);
  if (n > 0) out.erase(0, static_cast<size_t>(n));
  if (n < 0) {
    CloseNonBlockingWriter(local.Writer);
    // The stream wrote on the writer's descriptor, which a file opened later may now hold.
    local.Stream.Fd = -1;
    local.Stream.Writer = nullptr;
  }
  if (n < 0 || out.size() > kLocalOutputMax) {
    out.clear();
    local.Stream.Shown = -1;
  }
}

void ReadCaller(Line& line) {
  CallerSide& caller = line.Caller;
  char chunk[4096];
  const ssize_t n = ::read(caller.InputFd, chunk, sizeof chunk);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n < 0) LineDropped(line);  // EIO, ECONNRESET: the connection is broken
  if (n == 0) {
    caller.InputEnded = true;
    return;
  }
  const std::string_view bytes(chunk, static_cast<size_t>(n));
  const size_t before = caller.Input.size();
  if (caller.Telnet) {
    std::string reply;
    TelnetReceive(caller.TelnetSession, bytes, &caller.Input, &reply);
    Outgoing(caller) += reply;
  } else {
    caller.Input.append(bytes);
  }
  if (caller.Input.find('\x1b', before) != std::string::npos) {
    caller.EscapeWaitEnds = line.RunConsole->Environment.Time.NowMs() + kEscapeWaitMs;
  }
}

void ReadKeyboard(Line& line) {
  LocalSide& local = line.Local;
  char chunk[256];
  const ssize_t n = ::read(local.KeyboardFd, chunk, sizeof chunk);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    // In LOCAL mode these are the caller's keys; elsewhere the sysop's terminal is gone and the
    // caller plays on.
    if (line.Mode == LineMode::kLocal) line.Caller.InputEnded = true;
    local.KeyboardFd = -1;
    return;
  }
  local.KeyboardInput.append(chunk, static_cast<size_t>(n));
  const bool escape_waits = local.KeyboardInput.front() == '\x1b';
  if (escape_waits && local.EscapeWaitEnds == 0)
    local.EscapeWaitEnds = line.RunConsole->Environment.Time.NowMs() + kEscapeWaitMs;
}

std::string CountText(int64_t count, std::string_view unit) {
  return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

// Output that has not moved for the inactivity time is a line that no one reads any more.
int64_t StallMs(const Line& line) {
  return line.Timers.InactivityMs > 0 ? line.Timers.InactivityMs : kOutputStallMs;
}

// Acts on the limit event that is due; false when none is.
bool ActOnLimitEvent(Line& line) {
  const int64_t now = line.RunConsole->Environment.Time.NowMs();
  switch (DueLimitEvent(line.Timers, now)) {
    case LimitEvent::kNone:
      return false;
    case LimitEvent::kTimeWarning:
      CallerNotice(line, "(*** " + CountText(MinutesLeft(line.Timers, now).value_or(0), "minute") +
                             " left in this door ***)");
      return true;
    case LimitEvent::kTimeUp:
      if (!line.Settings.TimeoutText.empty()) CallerNotice(line, "(*** Time limit exceeded ***)");
      CallerNotice(line, "");
      EndProgram(0, EndCause::kTimeUsedUp);
    case LimitEvent::kInactivityWarning:
      CallerNotice(line, "(*** Are you still there? Press a key within " +
                             CountText(InactivityWarningLeadMs(line.Timers) / 1000, "second") +
                             " ***)");
      return true;
    case LimitEvent::kInactivityEnd:
      CallerNotice(line, "(*** No key for too long, returning you to the BBS ***)");
      EndProgram(0, EndCause::kInactive);
  }
  return false;
}

void ActOnLimits(Line& line) {
  while (ActOnLimitEvent(line)) {
  }
  // After the limits: a caller without keys who also stopped reading reached the inactivity
  // limit first, since the output moved after the last key.
  CallerSide& caller = line.Caller;
  if (Sending(caller) &&
      line.RunConsole->Environment.Time.NowMs() - caller.ProgressMs >= StallMs(line)) {
    if (!QueueMoved(caller)) LineDropped(line);
    caller.ProgressMs = line.RunConsole->Environment.Time.NowMs();
  }
}

// Milliseconds until the next thing on the clock, -1 for none.
int TimeoutMs(Line& line, bool sending) {
  const int64_t now = line.RunConsole->Environment.Time.NowMs();
  std::optional<int64_t> due = NextLimitDue(line.Timers);
  auto earliest = [&](int64_t at) { due = due ? std::min(*due, at) : at; };
  if (line.Local.EscapeWaitEnds) earliest(line.Local.EscapeWaitEnds);
  if (line.Caller.EscapeWaitEnds > now) earliest(line.Caller.EscapeWaitEnds);
  if (line.Status.Shown) {
    if (const auto change = NextMinuteChange(line.Timers, now)) earliest(*change);
  }
  if (sending) earliest(line.Caller.ProgressMs + StallMs(line));
  if (!due) return -1;
  return static_cast<int>(std::clamp<int64_t>(*due - now, 0, INT_MAX));
}

// Whether keys have come that are not taken yet, read or still on the caller's descriptor.
bool KeysWaiting(const Line& line) {
  if (!line.Caller.Input.empty() || !line.Local.KeyboardInput.empty()) return true;
  int unread = 0;
  return line.Caller.InputFd >= 0 && ::ioctl(line.Caller.InputFd, FIONREAD, &unread) == 0 &&
         unread > 0;
}

}  // namespace

void WaitForLine(Line& line) {
  CallerSide& caller = line.Caller;
  LocalSide& local = line.Local;
  DrawStatusLineIfDue(line);
  WriteLocal(local);
  // A caller who takes the output now gets it without a poll first: a screen is then one
  // write, and the next wait's poll is for the next key.
  if (Sending(caller)) {
    if (!WriteCaller(caller, line.RunConsole->Environment.Time)) LineDropped(line);
    if (!Sending(caller)) {
      ActOnLimits(line);
      return;
    }
  }
  const bool sending = Sending(caller);
  if (!sending) caller.ProgressMs = line.RunConsole->Environment.Time.NowMs();
  // Output that waits: how much of it the kernel holds now, to tell at the stall whether it moved.
  if (sending && !caller.Unsent) caller.Unsent = UnsentBytes(caller.Writer);
  pollfd fds[5];
  nfds_t count = 0;
  auto watch = [&](int fd, short events) {
    fds[count] = {fd, events, 0};
    return static_cast<int>(count++);
  };
  const int signals = watch(SignalWakeFd(line.RunConsole->Environment.Signals), POLLIN);
  int input = -1, output = -1, local_output = -1, keyboard = -1;
  // Nothing more is read while the caller's output is full or enough input waits: whatever the
  // caller sends, the memory held stays bounded.
  const bool room = Outgoing(caller).size() <= kCallerOutputMax;
  if (caller.InputFd >= 0 && !caller.InputEnded && room && caller.Input.size() < kInputHeldMax) {
    input = watch(caller.InputFd, POLLIN);
  }
  if (sending) {
    if (input >= 0 && caller.Writer.Fd == caller.InputFd) {
      output = input;
      fds[input].events |= POLLOUT;
    } else {
      output = watch(caller.Writer.Fd, POLLOUT);
    }
  }
  if (LocalSending(local)) local_output = watch(local.Writer.Fd, POLLOUT);
  if (local.KeyboardFd >= 0 && local.KeyboardInput.size() < kInputHeldMax) {
    keyboard = watch(local.KeyboardFd, POLLIN);
  }

  const int ready = ::poll(fds, count, TimeoutMs(line, sending));
  ActOnLineSignals(line, ready < 0 || (fds[signals].revents & POLLIN));
  if (ready > 0) {
    // What was written before the wait goes out before a drop is noticed.
    if (output >= 0 && (fds[output].revents & (POLLOUT | kGone)) &&
        !WriteCaller(caller, line.RunConsole->Environment.Time)) {
      LineDropped(line);
    }
    if (local_output >= 0 && (fds[local_output].revents & (POLLOUT | kGone))) WriteLocal(local);
    if (input >= 0 && (fds[input].revents & (POLLIN | kGone))) ReadCaller(line);
    if (keyboard >= 0 && (fds[keyboard].revents & (POLLIN | kGone))) ReadKeyboard(line);
  }
  if (!Sending(caller)) caller.ProgressMs = line.RunConsole->Environment.Time.NowMs();
  ActOnLimits(line);
}

void SendToCaller(Line& line) {
  DrawStatusLineIfDue(line);
  while (Sending(line.Caller)) WaitForLine(line);
  WriteLocal(line.Local);
}

void WaitForRoom(Line& line) {
  while (!line.Caller.Gone && Outgoing(line.Caller).size() > kCallerOutputMax) {
    // A caller whose keys wait for room is typing, not away: whether such a line is still
    // read is for the output's stall to decide.
    if (KeysWaiting(line)) NoteKey(line.Timers, line.RunConsole->Environment.Time.NowMs());
    WaitForLine(line);
    ActOnSysopKeys(line);
  }
}

void SendBeforeEnd(Line& line, int milliseconds) {
  CallerSide& caller = line.Caller;
  LocalSide& local = line.Local;
  DrawStatusLineIfDue(line);
  Clock& clock = line.RunConsole->Environment.Time;
  const int64_t deadline = clock.NowMs() + milliseconds;
  // Each side is written to at once; the wait for room comes only where a side took less.
  for (;;) {
    if (caller.Writer.Fd >= 0 && Sending(caller) && !WriteCaller(caller, clock)) caller.Gone = true;
    WriteLocal(local);
    const bool to_caller = caller.Writer.Fd >= 0 && Sending(caller);
    if (!to_caller && !LocalSending(local)) break;
    const int64_t left = deadline - clock.NowMs();
    if (left <= 0) break;
    pollfd fds[2];
    nfds_t count = 0;
    if (to_caller) fds[count++] = {caller.Writer.Fd, POLLOUT, 0};
    if (LocalSending(local)) fds[count++] = {local.Writer.Fd, POLLOUT, 0};
    const int ready = ::poll(fds, count, static_cast<int>(left));
    if (ready == 0 || (ready < 0 && errno != EINTR)) break;
  }
  Outgoing(caller).clear();
  local.Stream.Pending.clear();
}

}  // namespace quill
