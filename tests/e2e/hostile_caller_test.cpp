// Callers who send what they like, on the real program: one who types and never reads, and
// random keys of every kind in each of the line's modes. Whatever comes, the program neither
// crashes nor hangs, holds no more memory than a small constant over an idle session's, and
// leaves a record that only the shops could have made.
#include <poll.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "telnet_client.h"

namespace quill::testing {
namespace {

enum class Mode { kLocal, kStdio, kSocket };

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kLocal:
      return "LOCAL";
    case Mode::kStdio:
      return "STDIO";
    case Mode::kSocket:
      return "SOCKET";
  }
  return "";
}

// AddressSanitizer keeps freed memory in quarantine; that memory is the sanitizer's, not the
// program's, and would hide what the program holds.
const std::vector<std::string> kSanitizerQuarantineOff = {
    "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};

// One run of the real program for player 0 with the caller at the local keyboard (standard
// input), on standard input and output, or on a telnet connection. The caller's side is read
// only when the test asks: a caller who stops reading is one who does not ask.
class CallerRun {
 public:
  CallerRun(HostFixture& host, Mode mode, std::string_view settings) : mode_(mode) {
    std::vector<int> inherit;
    std::string control = std::string(ModeName(mode)) + "\r\n";
    int door = -1;
    if (mode == Mode::kSocket) {
      const auto [client, door_end] = LoopbackConnection();
      door = door_end;
      inherit = {door};
      control = "SOCKET " + std::to_string(door) + "\r\n";
      client_ = std::make_unique<TelnetClient>(client);
    }
    host.WriteFile("host/node1.dat", control + std::string(settings));
    program_ = std::make_unique<PipedProgram>(
        std::vector<std::string>{InstallBinary(host.ProgramDir()), "1", host.HostDir()},
        host.Root(), std::vector<int>{}, inherit, kSanitizerQuarantineOff);
    if (door >= 0) ::close(door);  // the program's copy is the only one
  }

  // The caller's bytes (telnet commands taken out).
  const std::string& Received() const { return client_ ? client_->Data() : program_->Output(); }
  bool WaitFor(std::string_view text) {
    if (client_) return client_->WaitForData(text);
    return program_->WaitFor(text);
  }
  size_t SendSome(std::string_view bytes) {
    return client_ ? client_->SendSome(bytes) : program_->SendSome(bytes);
  }
  // Sends all of it, reading the caller's side meanwhile; false when the program has ended.
  bool SendAll(std::string_view bytes) {
    while (!bytes.empty()) {
      bytes.remove_prefix(SendSome(bytes));
      if (!bytes.empty() && Read(10)) return false;
    }
    return true;
  }
  // Reads the caller's side for about that long; true once the program has ended.
  bool Read(int milliseconds) {
    if (client_) client_->WaitUntil([] { return false; }, milliseconds);
    return program_->WaitExit(client_ ? 0 : milliseconds) >= 0;
  }
  // Waits for the end without reading the caller's side, as a caller who has stopped reading.
  int WaitExitUnread(int timeout_ms) {
    // On a socket the caller's side is not the program's output: reading that is the sysop's.
    return client_ ? program_->WaitExit(timeout_ms) : program_->WaitExitUnread(timeout_ms);
  }
  void Hang() {
    if (client_) client_->Close();
    program_->CloseInput();
  }
  PipedProgram& Program() { return *program_; }
  Mode GetMode() const { return mode_; }

 private:
  Mode mode_;
  std::unique_ptr<TelnetClient> client_;
  std::unique_ptr<PipedProgram> program_;
};

void WalkIntoThePetShop(CallerRun& run) {
  ASSERT_TRUE(run.WaitFor("Shall you enter?")) << run.Received();
  ASSERT_TRUE(run.SendAll("y"));
  ASSERT_TRUE(run.WaitFor("MORE")) << run.Received();
  ASSERT_TRUE(run.SendAll(" "));
  ASSERT_TRUE(run.WaitFor("What do you wish to do?")) << run.Received();
  ASSERT_TRUE(run.SendAll("r "));  // the space for the greeting's MORE
  ASSERT_TRUE(run.WaitFor("ell your weapon")) << run.Received();
}

// A caller who types on and never reads: each "s " is the pet shop's refusal to buy a weapon
// the caller does not have, and its menu again, about a screen each.
TEST(HostileCallerTest, ACallerWhoNeverReadsIsDroppedWithBoundedMemory) {
  // Peak resident memory of a run that types and never reads, over that of an idle one that
  // walks into the same shop and leaves: the output held for the caller is a few screens, what
  // the program needs for a screen is small. 16 MiB leaves the sanitizers' own room.
  constexpr int64_t kMoreThanIdleKb = 16 * 1024;
  constexpr size_t kFlood = 8 * 1024 * 1024;
  for (Mode mode : {Mode::kSocket, Mode::kStdio}) {
    SCOPED_TRACE(ModeName(mode));
    int64_t idle_kb = 0;
    {
      HostFixture host;
      CallerRun idle(host, mode, "INACTIVITY 3\r\n");
      WalkIntoThePetShop(idle);
      idle.Hang();
      ASSERT_EQ(idle.Program().WaitExit(), 0);
      idle_kb = idle.Program().PeakResidentKb();
    }
    HostFixture host;
    CallerRun run(host, mode, "INACTIVITY 3\r\n");
    WalkIntoThePetShop(run);
    SpoilTheRecordOnDisk(host);
    std::string keys;
    for (size_t i = 0; i < 4096; ++i) keys += "s ";
    // Typed until the program takes no more for a second: it has stopped reading.
    size_t sent = 0;
    for (int64_t last_taken = SteadyMs(); sent < kFlood && SteadyMs() - last_taken < 1000;) {
      const size_t taken = run.SendSome(keys);
      sent += taken;
      if (taken > 0) last_taken = SteadyMs();
      if (taken == 0) ::poll(nullptr, 0, 20);
    }
    EXPECT_LT(sent, kFlood) << "the program went on taking keys it could not answer";
    // The output has made no progress for the inactivity time: a dropped line, the record saved.
    EXPECT_EQ(run.WaitExitUnread(30000), 0);
    EXPECT_NE(run.Program().Log().find("Carrier Dropped, returning to BBS."), std::string::npos)
        << run.Program().Log() << "\n"
        << run.Received().substr(run.Received().size() - 300);
    ExpectTheRecordSaved(host, ModeName(mode));
    const int64_t peak_kb = run.Program().PeakResidentKb();
    EXPECT_LT(peak_kb - idle_kb, kMoreThanIdleKb)
        << "idle " << idle_kb << " KiB, flooded " << peak_kb << " KiB, " << sent << " bytes typed";
    std::printf("[ figures  ] %s: idle %lld KiB, never reading %lld KiB, %zu bytes typed\n",
                ModeName(mode), static_cast<long long>(idle_kb), static_cast<long long>(peak_kb),
                sent);
  }
}

}  // namespace
}  // namespace quill::testing
