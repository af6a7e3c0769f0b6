// The system log's side of the sysop's notes: the message as syslog(3) would send it, given
// without waiting.
#include "doorkit/sysop_log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace quill {
namespace {

class SystemLogSocket {
 public:
  SystemLogSocket() {
    char dir[] = "/tmp/quill-syslog-XXXXXX";
    EXPECT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/log";
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~SystemLogSocket() {
    ::close(fd_);
    std::filesystem::remove_all(dir_);
  }
  const std::string& Path() const { return path_; }
  // The next datagram, or "" where none waits.
  std::string Received() {
    char buffer[1024];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  // Fills the socket's queue until a send would wait.
  void Fill() {
    const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    const std::string big(512, 'x');
    while (::sendto(sender, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&address),
                    sizeof address) > 0) {
    }
    ::close(sender);
  }

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

TEST(SystemLogNoteTest, SendsTheNoteAsUserErrFromQuillaby) {
  SystemLogSocket log;
  EXPECT_TRUE(SystemLogNote(log.Path(), " node 1: making the lock file: Permission denied"));
  const std::string message = log.Received();
  // <priority>Mmm dd hh:mm:ss QUILLABY[pid]: text
  EXPECT_EQ(message.substr(0, 4), "<11>") << message;
  const std::string after_stamp = message.substr(4 + 16);
  EXPECT_EQ(after_stamp, "QUILLABY[" + std::to_string(::getpid()) +
                             "] node 1: making the lock file: Permission denied")
      << message;
}

TEST(SystemLogNoteTest, ASystemLogThatIsNotThereOrTakesNothingLosesTheNoteWithoutWaiting) {
  EXPECT_FALSE(SystemLogNote("/tmp/quill-no-such-dir/log", ": lost"));
  SystemLogSocket log;
  log.Fill();
  EXPECT_FALSE(SystemLogNote(log.Path(), ": lost"));  // a wait here would hang the test
}

}  // namespace
}  // namespace quill
