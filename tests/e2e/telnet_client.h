// A small telnet client of the tests' own, written apart from the kit's codec: it answers the
// door's offers the way common clients do, keeps every byte it got off the wire, and shows the
// data on a terminal emulator screen.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "e2e_support.h"
#include "testing/pty_terminal.h"

namespace quill::testing {

// A connected TCP pair over 127.0.0.1: first the client's end, then the door's. Both close on
// exec; a program gets the door's end through its inherit list.
inline std::pair<int, int> LoopbackConnection() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(listener, 1), 0);
  EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int door = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  return {client, door};
}

class TelnetClient {
 public:
  static constexpr char kIac = '\xff';
  static constexpr unsigned char kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250,
                                 kSe = 240;
  static constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kNaws = 31;

  // utf8: how the screen reads the bytes (a CP437 caller's high bytes are no UTF-8).
  explicit TelnetClient(int fd, bool utf8 = true, int rows = 25, int cols = 80)
      : fd_(fd), screen_(rows, cols, utf8), rows_(rows), cols_(cols) {}
  ~TelnetClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  // Bytes as they go on the wire (the caller's keys, or commands).
  void Send(std::string_view bytes) {
    EXPECT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Sends what the connection takes now, as a caller who types on whether or not the door
  // reads; returns the bytes taken.
  size_t SendSome(std::string_view bytes) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  // Enter as the telnet standard has it.
  void Enter() { Send(std::string("\r\0", 2)); }

  bool WaitFor(std::string_view text, int timeout_ms = kHungMs) {
    return WaitUntil([&] { return screen_.ScreenText().find(text) != std::string::npos; },
                     timeout_ms);
  }
  bool WaitForData(std::string_view bytes, int timeout_ms = kHungMs) {
    return WaitUntil([&] { return data_.find(bytes) != std::string::npos; }, timeout_ms);
  }
  // Until the door closes the connection.
  bool WaitForClose(int timeout_ms = kHungMs) {
    return WaitUntil([&] { return closed_; }, timeout_ms);
  }
  template <typename Predicate>
  bool WaitUntil(Predicate holds, int timeout_ms) {
    const int64_t deadline = SteadyMs() + timeout_ms;
    for (;;) {
      if (holds()) return true;
      const int64_t left = deadline - SteadyMs();
      if (left <= 0 || closed_) return holds();
      Pump(static_cast<int>(std::min<int64_t>(left, 100)));
    }
  }

  // Ends the connection: an orderly close, or a reset (RST) as a line that breaks.
  void Close(bool reset = false) {
    if (reset) {
      linger hard{1, 0};
      ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd_);
    fd_ = -1;
  }

  // Reads at most that many bytes of what is there now, as a slow connection does; returns how
  // many came.
  size_t ReadSome(size_t most) { return Pump(0, most); }
  bool Closed() const { return closed_; }

  const VirtualScreen& Screen() const { return screen_; }
  std::string ScreenText() const { return screen_.ScreenText(); }
  std::string Row(int row) const { return screen_.Row(row); }
  int ForegroundAt(int row, int col) const { return screen_.ForegroundAt(row, col); }
  const std::string& Wire() const { return wire_; }  // every byte received
  const std::string& Data() const { return data_; }  // the bytes that are no telnet commands
  // Every option command received (IAC, verb, option), in order.
  const std::string& Commands() const { return commands_; }

 private:
  size_t Pump(int timeout_ms, size_t most = 4096) {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, timeout_ms) <= 0) return 0;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, most), 0);
    if (n <= 0) {
      closed_ = true;
      return 0;
    }
    wire_.append(chunk, static_cast<size_t>(n));
    std::string data;
    for (ssize_t i = 0; i < n; ++i) Decode(static_cast<unsigned char>(chunk[i]), &data);
    data_ += data;
    screen_.Feed(data);
    return static_cast<size_t>(n);
  }

  void Answer(unsigned char verb, unsigned char option) {
    if (!answered_.insert({verb, option}).second) return;  // each request is answered once
    std::string reply{kIac};
    if (verb == kWill) {
      const bool wanted = option == kEcho || option == kSuppressGoAhead || option == kBinary;
      reply += static_cast<char>(wanted ? kDo : kDont);
    } else if (verb == kDo) {
      const bool wanted = option == kSuppressGoAhead || option == kBinary || option == kNaws;
      reply += static_cast<char>(wanted ? kWill : kWont);
    } else {
      return;  // WONT and DONT need no answer
    }
    reply += static_cast<char>(option);
    if (verb == kDo && option == kNaws) {
      reply += std::string{kIac,
                           static_cast<char>(kSb),
                           static_cast<char>(kNaws),
                           0,
                           static_cast<char>(cols_),
                           0,
                           static_cast<char>(rows_),
                           kIac,
                           static_cast<char>(kSe)};
    }
    Send(reply);
  }

  void Decode(unsigned char byte, std::string* data) {
    switch (phase_) {
      case Phase::kData:
        if (byte == 255) {
          phase_ = Phase::kCommand;
        } else {
          *data += static_cast<char>(byte);
        }
        break;
      case Phase::kCommand:
        if (byte == 255) {
          *data += kIac;
          phase_ = Phase::kData;
        } else if (byte >= kWill) {
          verb_ = byte;
          phase_ = Phase::kOption;
        } else if (byte == kSb) {
          phase_ = Phase::kSub;
        } else {
          phase_ = Phase::kData;
        }
        break;
      case Phase::kOption:
        commands_ += std::string{kIac, static_cast<char>(verb_), static_cast<char>(byte)};
        Answer(verb_, byte);
        phase_ = Phase::kData;
        break;
      case Phase::kSub:
        if (byte == 255) phase_ = Phase::kSubCommand;
        break;
      case Phase::kSubCommand:
        phase_ = byte == kSe ? Phase::kData : Phase::kSub;
        break;
    }
  }

  enum class Phase { kData, kCommand, kOption, kSub, kSubCommand };
  int fd_;
  VirtualScreen screen_;
  int rows_, cols_;
  Phase phase_ = Phase::kData;
  unsigned char verb_ = 0;
  std::set<std::pair<unsigned char, unsigned char>> answered_;
  std::string wire_, data_, commands_;
  bool closed_ = false;
};

inline const std::string& ReceivedBytes(const TelnetClient& client) { return client.Data(); }

}  // namespace quill::testing
