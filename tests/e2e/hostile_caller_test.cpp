// Callers who send what they like, on the real program: one who types and never reads, and
// random keys of every kind in each of the line's modes. Whatever comes, the program neither
// crashes nor hangs, holds no more memory than a small constant over an idle session's, and
// leaves a record that only the shops could have made.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "telnet_client.h"
#include "testing/process_state.h"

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
  int WaitExitUnread(int timeout_ms = kHungMs) {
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
// the caller does not have, and its menu again, about a screen each; each telnet request has
// its answer.
TEST(HostileCallerTest, ACallerWhoNeverReadsIsDroppedWithBoundedMemory) {
  // Peak resident memory of a run that types and never reads, over that of an idle one that
  // walks into the same shop and leaves: the output held for the caller is a few screens, what
  // the program needs for a screen is small. 16 MiB leaves the sanitizers' own room.
  constexpr int64_t kMoreThanIdleKb = 16 * 1024;
  // Far more than the kernel buffers of a connection hold.
  constexpr size_t kFlood = 32 * 1024 * 1024;
  struct Case {
    const char* Name;
    Mode Connection;
    std::string Typed;  // over and over
  } cases[] = {
      {"screens on a socket", Mode::kSocket, "s "},
      {"screens on standard input and output", Mode::kStdio, "s "},
      // Each DO STATUS gets a refusal: answers that pile up like screens.
      {"telnet requests", Mode::kSocket, "\xff\xfd\x05"},
  };
  for (const Case& c : cases) {
    const Mode mode = c.Connection;
    SCOPED_TRACE(c.Name);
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
    while (keys.size() < 8192) keys += c.Typed;
    // Typed on until the program ends, however long a busy machine keeps it from reading: once it
    // has stopped reading, the keys stay in the connection's buffers.
    size_t sent = 0;
    while (sent < kFlood) {
      const size_t taken = run.SendSome(keys);
      sent += taken;
      if (taken == 0 && run.WaitExitUnread(0) >= 0) break;  // a moment's wait for room
    }
    EXPECT_LT(sent, kFlood) << "the program went on taking keys it could not answer";
    // The output has made no progress for the inactivity time: a dropped line, the record saved.
    EXPECT_EQ(run.WaitExitUnread(), 0);
    // Beside a socket, standard error is the sysop's log; on standard input and output it may
    // reach the caller too, and gets nothing.
    if (mode == Mode::kSocket) {
      EXPECT_NE(run.Program().Log().find("Carrier Dropped, returning to BBS."), std::string::npos)
          << run.Program().Log() << "\n"
          << run.Received().substr(run.Received().size() - 300);
    } else {
      EXPECT_EQ(run.Program().Log(), "");
    }
    ExpectTheRecordSaved(host, c.Name);
    const int64_t peak_kb = run.Program().PeakResidentKb();
    EXPECT_LT(peak_kb - idle_kb, kMoreThanIdleKb)
        << "idle " << idle_kb << " KiB, flooded " << peak_kb << " KiB, " << sent << " bytes typed";
    std::printf("[ figures  ] %s: idle %lld KiB, never reading %lld KiB, %zu bytes typed\n", c.Name,
                static_cast<long long>(idle_kb), static_cast<long long>(peak_kb), sent);
  }
}

// The sysop's keys act while the caller's output is stuck: with no inactivity limit only the
// sysop's eject can end this run within the test's time.
TEST(HostileCallerTest, TheSysopEjectsACallerWhoNeverReads) {
  HostFixture host;
  const auto [client_fd, door] = LoopbackConnection();
  // Small socket buffers: the door's output is stuck after a few screens.
  for (int fd : {client_fd, door}) {
    for (int option : {SO_RCVBUF, SO_SNDBUF}) {
      const int size = 4096;
      ::setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
    }
  }
  host.WriteFile("host/node1.dat", "SOCKET " + std::to_string(door) + "\r\nINACTIVITY 0\r\n");
  PtyOptions options;
  options.InheritFds = {door};
  options.Env = kSanitizerQuarantineOff;
  PtyTerminal sysop({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root(), 25, 80,
                    options);
  ::close(door);  // the number stays the program's
  TelnetClient caller(client_fd);
  ASSERT_TRUE(caller.WaitForData("Shall you enter?")) << caller.Data();
  caller.Send("y");
  ASSERT_TRUE(caller.WaitForData("MORE")) << caller.Data();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForData("What do you wish to do?")) << caller.Data();
  caller.Send("r ");
  ASSERT_TRUE(caller.WaitForData("ell your weapon")) << caller.Data();
  SpoilTheRecordOnDisk(host);
  // Keys until the door sleeps waiting for room on the connection and takes no more of them; the
  // sysop's screen is read all along, and the sysop's keyboard watched.
  std::string keys;
  for (int i = 0; i < 4096; ++i) keys += "s ";
  auto door_waits = [&](bool escape_over) {
    sysop.ScreenText();
    const std::optional<SleepingPoll> poll = PollSleptIn(sysop.Pid());
    return poll && Watches(*poll, door, POLLOUT) && !Watches(*poll, door, POLLIN) &&
           Watches(*poll, STDIN_FILENO, POLLIN) && (!escape_over || poll->TimeoutMs > 1000);
  };
  ASSERT_TRUE(WaitForState([&] {
    caller.SendSome(keys);
    return door_waits(false);
  })) << "the door never waited for room";
  // A lone Escape while the output waits: it stays a key for later, and the wait goes on
  // sleeping: once the Escape is read and the moment its sequence's rest is awaited is over, the
  // door sleeps in a poll that watches the keyboard again, for longer than such a moment. A wait
  // that spun would never sleep.
  const int64_t reads_before = ReadsMade(sysop.Pid());
  ASSERT_GE(reads_before, 0);
  sysop.Send("\x1b");
  ASSERT_TRUE(WaitForState([&] {
    return ReadsMade(sysop.Pid()) > reads_before && door_waits(true);
  })) << "the door no longer sleeps after a lone Escape";
  sysop.Send("\x1b[20~");  // F9
  EXPECT_EQ(sysop.WaitExit(), 0);
  ExpectTheRecordSaved(host, "ejected");
}

// A sysop's terminal that stops reading holds the caller up no more than one that is gone: the
// caller goes through a few hundred screens while nothing reads the terminal.
TEST(HostileCallerTest, ASysopScreenThatNobodyReadsDoesNotHoldTheCallerUp) {
  HostFixture host;
  const auto [client_fd, door] = LoopbackConnection();
  host.WriteFile("host/node1.dat", "SOCKET " + std::to_string(door) + "\r\n");
  PtyOptions options;
  options.InheritFds = {door};
  PtyTerminal sysop({InstallBinary(host.ProgramDir()), "1", host.HostDir()}, host.Root(), 25, 80,
                    options);
  ::close(door);
  TelnetClient caller(client_fd);
  ASSERT_TRUE(caller.WaitForData("Shall you enter?")) << caller.Data();
  caller.Send("y ");
  std::string bounces;  // into the pet shop, past its greeting, a kick and out again
  for (int i = 0; i < 200; ++i) bounces += "r k ";
  caller.Send(bounces + "g ");
  EXPECT_TRUE(caller.WaitForClose()) << "the caller's last screen:\n" << caller.ScreenText();
  EXPECT_NE(caller.Data().find("This is version 1.1"), std::string::npos);
  EXPECT_EQ(sysop.WaitExit(), 0);
}

// Random keys of every kind, a few at a time.
class RandomKeys {
 public:
  RandomKeys(Mode mode, uint32_t seed) : mode_(mode), random_(seed) {}

  std::string Next() {
    const int kind = Below(100);
    if (kind < 25) return Bytes();
    if (kind < 45) return MenuKeys();
    if (kind < 75) return Dealing();
    if (kind < 86) return Escape();
    if (kind < 99) return mode_ == Mode::kSocket ? TelnetCommand() : Bytes();
    return NumberLine();
  }

  // Keys that buy, sell, deposit and withdraw in whichever shop they reach, amounts of every
  // size and sign among them.
  std::string Dealing() {
    static constexpr std::string_view kDealings[] = {
        "BAY ",           "BBY ",       "BCY ",      "BAYY ",
        "BANY ",          "SY ",        "DH5\r ",    "DF3\r ",
        "DU1\r ",         "DG100\r ",   "DG1\r ",    "DH1\r ",
        "WH1\r ",         "WF2\r ",     "WU1\r ",    "WG1\r ",
        "WG30\r ",        "DH-5\r ",    "WG-100\r ", "DG99999999999\r ",
        "DG$7FFFFFFF\r ", "WH32767\r ", "DF 2\r ",   "DH40000\r "};
    return std::string(kDealings[Below(static_cast<int>(std::size(kDealings)))]);
  }

 private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  char Any() {
    const char byte = static_cast<char>(Below(256));
    // At the local keyboard Ctrl-C is the sysop's Ctrl-Break, which ends the run with 255.
    return mode_ == Mode::kLocal && byte == 3 ? 4 : byte;
  }

  std::string Bytes() {
    std::string bytes;
    for (int n = 1 + Below(16); n > 0; --n) bytes += Any();
    return bytes;
  }
  // The shops' letters in both cases, digits, Enter, backspace: they walk into the screens.
  std::string MenuKeys() {
    static constexpr std::string_view kKeys = "yYnNrRaAcCeEuUbBsSdDwWhHfFgGlLkKqQ0123456789 \r\b";
    std::string keys;
    for (int n = 1 + Below(8); n > 0; --n) keys += kKeys[Below(static_cast<int>(kKeys.size()))];
    return keys;
  }
  std::string Escape() {
    switch (Below(8)) {
      case 0:
        return std::string("\x1b[") + "ABCDHF"[Below(6)];
      case 1: {
        // Function keys; at the local keyboard F9 and F10 would be the sysop's eject and
        // hang-up, so they come with a modifier there (which makes them no sysop keys).
        const int number = 1 + Below(24);
        const bool sysop = number == 20 || number == 21;
        return "\x1b[" + std::to_string(number) + (sysop && mode_ == Mode::kLocal ? ";2~" : "~");
      }
      case 2:
        return std::string("\x1bO") + "PQRS"[Below(4)];
      case 3:
        return "\x1b[1;" + std::to_string(2 + Below(7)) + "ABCD"[Below(4)];
      case 4:
        return "\x1b";
      case 5:
        return "\x1b[2J\x1b]0;a title\x07";
      case 6: {
        std::string long_sequence = "\x1b[";
        for (int n = Below(300); n > 0; --n) long_sequence += std::to_string(Below(1000)) + ";";
        return long_sequence + "m";
      }
      default:
        return std::string("\x1b") + Any();
    }
  }
  std::string TelnetCommand() {
    constexpr char kIac = '\xff';
    switch (Below(6)) {
      case 0:  // WILL, WONT, DO or DONT an option
        return std::string{kIac, static_cast<char>(251 + Below(4)), Any()};
      case 1: {  // a subnegotiation of any length, some of them past the codec's cap
        std::string sub{kIac, '\xfa', Any()};
        for (int n = Below(2) ? Below(40) : 200 + Below(400); n > 0; --n) sub += Any();
        return sub + std::string{kIac, '\xf0'};
      }
      case 2: {  // a window size, its 255s doubled
        std::string naws{kIac, '\xfa', 31};
        for (int i = 0; i < 4; ++i) {
          const char byte = Any();
          naws += byte;
          if (byte == kIac) naws += kIac;
        }
        return naws + std::string{kIac, '\xf0'};
      }
      case 3:
        return std::string{kIac, static_cast<char>(241 + Below(9))};  // NOP to GA
      case 4:
        return std::string{kIac, kIac};  // the data byte 255
      default:
        return std::string{kIac, Any()};
    }
  }
  // Thousands of characters where a number is typed, then Enter.
  std::string NumberLine() {
    static constexpr std::string_view kChars = "0123456789-+$ \tabcXYZ\b";
    std::string line;
    for (int n = 1000 + Below(1000); n > 0; --n)
      line += kChars[Below(static_cast<int>(kChars.size()))];
    return line + "\r";
  }

  Mode mode_;
  std::mt19937 random_;
};

// What the caller's screen ends with, escape sequences left out and trailing blanks trimmed.
std::string VisibleTail(const std::string& received) {
  const std::string tail =
      received.substr(received.size() - std::min<size_t>(received.size(), 300));
  std::string visible;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] != '\x1b') {
      visible += tail[i];
      continue;
    }
    if (i + 1 < tail.size() && tail[i + 1] == '[') {
      for (i += 2; i < tail.size() && !std::isalpha(static_cast<unsigned char>(tail[i])); ++i) {
      }
    }
  }
  while (!visible.empty() && visible.back() == ' ') visible.pop_back();
  return visible;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What the shops can make of the player record that the fixture starts with, and of the bank
// record: nothing created, nothing torn, nothing else touched.
void ExpectOnlyWhatTheShopsMake(const HostFixture& host, const PlayerRecord& start,
                                const std::string& other_records, const std::string& context) {
  const PlayerRecord now = host.ReadPlayer(0);
  BankRecord bank;
  if (host.ReadFile("program/bank.dat").size() >= kBankRecordSize) bank = host.ReadBankRecord(0);
  // Fights only move between the hand and the bank.
  EXPECT_EQ(now.ForestFights + bank.BankForestFights, start.ForestFights) << context;
  EXPECT_EQ(now.PlayerFights + bank.BankPlayerFights, start.PlayerFights) << context;
  // Gold is only spent, and a sale pays half of what was paid: the caller starts with nothing
  // to sell.
  EXPECT_GE(now.Gold, 0) << context;
  EXPECT_GE(now.BankGold, 0) << context;
  EXPECT_LE(int64_t{now.Gold} + now.BankGold, int64_t{start.Gold} + start.BankGold) << context;
  EXPECT_GE(now.HitPoints, 0) << context;
  EXPECT_GE(bank.BankHitPoints, 0) << context;
  EXPECT_LE(bank.BankHitPoints, 30000) << context;
  EXPECT_LE(bank.BankForestFights, 30000) << context;
  EXPECT_GE(now.MaxHitPoints, start.MaxHitPoints) << context;
  EXPECT_GE(now.Gems, 0) << context;
  EXPECT_GE(now.Kids, 0) << context;
  EXPECT_TRUE(now.HasHorse == 0 || now.HasHorse == 1) << context;
  EXPECT_TRUE(now.WeaponNumber >= 0 && now.WeaponNumber <= 15) << context;
  EXPECT_TRUE(now.ArmorNumber >= 0 && now.ArmorNumber <= 15) << context;
  // Every byte no shop writes is as it was: the fields put back, the record must be the
  // start's, but for what lies behind a name's characters (a longer name may have been there).
  PlayerRecord put_back = start;
  put_back.Raw = now.Raw;
  const auto bytes = EncodePlayerRecord(put_back);
  for (size_t offset = 0; offset < kPlayerRecordSize; ++offset) {
    const bool behind_a_name = (offset > 82 + start.WeaponName.size() && offset <= 82 + 20) ||
                               (offset > 131 + start.ArmorName.size() && offset <= 131 + 20);
    if (!behind_a_name) {
      EXPECT_EQ(bytes[offset], start.Raw[offset]) << context << ", offset " << offset;
    }
  }
  EXPECT_EQ(host.PlayerFileBytes().substr(kPlayerRecordSize), other_records)
      << context << ": another player's record changed";
  EXPECT_FALSE(host.Exists("host/player.daX")) << context;
}

// Types kKeys random keys into the real program, in as many runs in a row as it takes (a key
// that names nothing at the square ends a run; the entrance and the square get a key that walks
// on, so that most keys reach the shops). After each run the files hold only what the shops can
// make.
void TypeRandomKeys(Mode mode, uint32_t seed) {
  constexpr size_t kKeys = 10000;
  SCOPED_TRACE(std::string(ModeName(mode)) + ", seed " + std::to_string(seed));
  HostFixture host;
  const PlayerRecord start = host.ReadPlayer(0);
  const std::string other_records = host.PlayerFileBytes().substr(kPlayerRecordSize);
  RandomKeys keys(mode, seed);
  std::mt19937 walk(seed);
  size_t typed = 0;
  int runs = 0;
  while (typed < kKeys) {
    const std::string context = "run " + std::to_string(++runs);
    CallerRun run(host, mode, "");
    ASSERT_TRUE(run.WaitFor("Shall you enter?")) << context << "\n" << run.Received();
    for (bool ended = false; !ended && typed < kKeys;) {
      const std::string visible = VisibleTail(run.Received());
      std::string next;
      if (EndsWith(visible, "Shall you enter? [N]:")) {
        next = "y";
      } else if (EndsWith(visible, "What do you wish to do? [G]:")) {
        next = std::string(1, "RACEU"[walk() % 5]);
      } else if (EndsWith(visible, "<MORE>")) {
        next = " ";  // the keys after it would reach the next screen, often the square
      } else {
        // At a menu, half the time keys that deal: random keys mostly leave a shop.
        next = EndsWith(visible, "]:") && walk() % 2 ? keys.Dealing() : keys.Next();
        typed += next.size();
      }
      ended = !run.SendAll(next) || run.Read(20);
    }
    run.Hang();
    EXPECT_EQ(run.Program().WaitExit(), 0) << context << "\n" << run.Program().Log();
    EXPECT_EQ(run.Program().Log().find("Sanitizer"), std::string::npos) << run.Program().Log();
    EXPECT_EQ(run.Program().Log().find("runtime error"), std::string::npos) << run.Program().Log();
    ExpectOnlyWhatTheShopsMake(host, start, other_records, context);
    if (::testing::Test::HasFailure()) return;
    // A run keeps start-up's lock on bank.dat unless the caller leaves the bank; the next run
    // would wait for it to go stale.
    host.Remove("program/bank.daX");
  }
  const PlayerRecord end = host.ReadPlayer(0);
  std::printf("[ figures  ] %s: %zu random keys in %d runs; at the end gold %d, in the bank %d\n",
              ModeName(mode), typed, runs, end.Gold, end.BankGold);
}

TEST(HostileCallerTest, RandomKeysAtTheLocalKeyboard) { TypeRandomKeys(Mode::kLocal, 1301); }
TEST(HostileCallerTest, RandomKeysOnStandardInputAndOutput) { TypeRandomKeys(Mode::kStdio, 1302); }
TEST(HostileCallerTest, RandomKeysOnATelnetSocket) { TypeRandomKeys(Mode::kSocket, 1303); }

}  // namespace
}  // namespace quill::testing
