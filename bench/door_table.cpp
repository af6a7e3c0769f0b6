// The benchmark table: QUILLABY against the smallest door that shows the same screens
// (minimal_door, a C program that writes each screen's fewest bytes in one write and reads one
// key per screen), all on an 80x25 pseudo-terminal, runs interleaved. The reference is built with
// the same compiler and flags and linked plainly static (-static, at a fixed address); the same
// door linked position-independent (-static-pie) is a second column, and for the system calls
// the start and the end the plain one run with the host's file protocol as well (player.dat and
// bank.dat looked for, locked and read; at the end the closing pause and the lock rules' save of
// the record, the locks removed). Before any figure is taken, the minimal door's
// screens are checked against QUILLABY's cell for cell through libvterm, for each kind of caller.
//
//   quill_bench [--runs N] [--skip-crowd] [--dump DIR]
//
// Prints one Markdown table: each timed figure the median over the runs with its interquartile
// range, the references' beside it, the ratio to the plain static reference and the goal; the
// start once more from ten times as many starts alone, each program killed at the entrance's
// prompt; then the waits the lock rules and the closing pause prescribe, as a caller meets them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hostfiles/lock_files.h"
#include "testing/fewest_bytes.h"
#include "testing/host_fixture.h"
#include "testing/market_session.h"
#include "testing/pty_terminal.h"

namespace {

using quill::testing::FewestBytes;
using quill::testing::HostFixture;
using quill::testing::kMarketSession;
using quill::testing::SessionStep;
using quill::testing::VirtualScreen;
using quill::testing::WithoutEscapes;

constexpr int kRows = 25, kCols = 80;
constexpr int kStepTimeoutMs = 20000;
// The prescribed waits between the last key and the end: the closing pause, then the save's
// wait on the run's own player.dat lock, which it breaks after its polls.
constexpr double kClosingPauseMs = 200;
constexpr double kOwnLockWaitMs = quill::kLockPollMs * quill::kLockBreakPolls;

double NowUs() {
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Processor time the process has used, in nanoseconds.
double CpuNs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  stat >> ns;
  return ns;
}

// ---------------------------------------------------------------------------------------------
// One session on a pseudo-terminal.

struct SessionRun {
  std::vector<std::string> Screens;  // the bytes each step brought, in step order
  std::vector<double> StepUs;        // exec or key to the step's screen, complete
  double ExitUs = 0;                 // the last key to the program's end
  double PeakKib = 0;                // the peak resident memory by the last prompt
  double SquareDirtyKib = 0;         // the node's own memory at the first square
  double PromptCpuUs = 0;            // processor time from the fork to the first screen
  int Status = -1;
  pid_t Pid = -1;
};

struct Launch {
  std::vector<std::string> Argv;
  std::string Cwd;
};

class PtySession {
 public:
  explicit PtySession(const Launch& launch) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    std::vector<char*> args;
    for (const std::string& a : launch.Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    static char term[] = "TERM=xterm", locale[] = "LC_ALL=C", path[] = "PATH=/usr/bin:/bin";
    char* env[] = {term, locale, path, nullptr};
    started_us_ = NowUs();
    // The child only sets up its terminal and calls exec: with vfork it copies none of the
    // benchmark's memory, whose pages the start would otherwise pay to drop.
    pid_ = ::vfork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      if (slave > 2) ::close(slave);
      if (::chdir(launch.Cwd.c_str()) != 0) ::_exit(126);
      ::execve(args[0], args.data(), env);
      ::_exit(127);
    }
    ::close(slave);
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) throw std::runtime_error("pidfd_open");
  }
  ~PtySession() {
    if (pid_ > 0) {  // never -1: that would signal every process
      // A hang-up lets QUILLABY save and take its locks away; a kill would leave them behind.
      ::kill(pid_, SIGHUP);
      pollfd end{pidfd_, POLLIN, 0};
      if (::poll(&end, 1, kStepTimeoutMs) <= 0) ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(pidfd_);
    ::close(master_);
  }

  double StartedUs() const { return started_us_; }
  pid_t Pid() const { return pid_; }
  // Ends the program at once, with nothing saved: its lock files stay behind.
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  double Type(std::string_view key) {
    const double at = NowUs();
    if (::write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
      throw std::runtime_error("the terminal took no key");
    }
    return at;
  }
  // Reads until the text shown since the last call ends with `shows`; the time it came.
  double ReadScreen(std::string_view shows, std::string* screen) {
    screen->clear();
    for (;;) {
      pollfd wait{master_, POLLIN, 0};
      if (::poll(&wait, 1, kStepTimeoutMs) <= 0) {
        throw std::runtime_error("no screen ending in \"" + std::string(shows) + "\" came; got \"" +
                                 WithoutEscapes(*screen) + "\"");
      }
      char chunk[16384];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0)
        throw std::runtime_error("the program ended before \"" + std::string(shows) + "\"");
      screen->append(chunk, static_cast<size_t>(n));
      if (WithoutEscapes(*screen).ends_with(shows)) return NowUs();
    }
  }
  // Waits for the end, taking what is still written; the time it came.
  double WaitEnd(SessionRun* run) {
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
      if (::poll(fds, 2, kStepTimeoutMs) <= 0) throw std::runtime_error("the program did not end");
      if (fds[1].revents & POLLIN) {
        const double at = NowUs();
        ::waitpid(pid_, &run->Status, 0);
        pid_ = -1;
        return at;
      }
      char chunk[4096];
      if (::read(master_, chunk, sizeof chunk) <= 0) fds[0].events = 0;
    }
  }

 private:
  int master_ = -1, pidfd_ = -1;
  pid_t pid_ = -1;
  double started_us_ = 0;
};

// The pages a process holds alone and has written (Private_Dirty of its smaps_rollup): its heap,
// stack and relocated data, what no other node shares. A file's page that is still to be written
// back counts as dirty too, so the executables are synced before a run (SyncFile).
double PrivateDirtyKib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Private_Dirty:", 0) == 0) return std::atof(line.c_str() + 14);
  }
  throw std::runtime_error("no Private_Dirty in the smaps_rollup of " + std::to_string(pid));
}

// The peak of the resident memory, the shared code's pages counted (VmHWM). Taken from the
// running process: a child made with vfork counts the parent's memory in its rusage.
double PeakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  }
  throw std::runtime_error("no VmHWM in the status of " + std::to_string(pid));
}

void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot sync " + path);
  ::close(fd);
}

SessionRun RunSession(const Launch& launch) {
  SessionRun run;
  PtySession session(launch);
  run.Pid = session.Pid();
  double key_at = session.StartedUs();
  for (const SessionStep& step : kMarketSession) {
    if (!step.Key.empty()) key_at = session.Type(step.Key);
    std::string screen;
    const double shown = session.ReadScreen(step.Shows, &screen);
    run.StepUs.push_back(shown - key_at);
    run.Screens.push_back(std::move(screen));
    if (run.Screens.size() == 1) run.PromptCpuUs = CpuNs(session.Pid()) / 1000;
    // The last prompt: past it a minimal door may have ended at once.
    if (run.Screens.size() + 1 == std::size(kMarketSession))
      run.PeakKib = PeakResidentKib(session.Pid());
    if (step.Screen == "square" && run.SquareDirtyKib == 0)
      run.SquareDirtyKib = PrivateDirtyKib(session.Pid());
  }
  run.ExitUs = session.WaitEnd(&run) - key_at;
  if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0)
    throw std::runtime_error(launch.Argv[0] + " ended with status " + std::to_string(run.Status));
  return run;
}

// ---------------------------------------------------------------------------------------------
// The host, the programs, the kinds of caller.

struct CallerKind {
  const char* Name;
  const char* ControlFile;
  bool Utf8, Ansi;
};
constexpr CallerKind kCp437{"CP437", "LOCAL\r\nSTATUSLINE OFF\r\nCHARSET CP437\r\n", false, true};
constexpr CallerKind kKinds[] = {
    kCp437,
    {"UTF-8", "LOCAL\r\nSTATUSLINE OFF\r\nCHARSET UTF8\r\n", true, true},
    {"plain", "LOCAL\r\nSTATUSLINE OFF\r\nCHARSET CP437\r\nANSI OFF\r\n", false, false},
};

// The programs timed against each other: the table's columns, then the plain static door with
// the host's file protocol, for a note.
enum Program { kQuillaby, kPlainStatic, kStaticPie, kWithProtocol, kProgramCount };
constexpr const char* kMinimalDoors[kProgramCount] = {nullptr, MINIMAL_DOOR, MINIMAL_DOOR_PIE,
                                                      MINIMAL_DOOR};

struct Bench {
  HostFixture Host;
  std::string Quillaby;
  Bench() : Quillaby(quill::testing::InstallBinary(Host.ProgramDir())) {
    for (const std::string& executable :
         {Quillaby, std::string(MINIMAL_DOOR), std::string(MINIMAL_DOOR_PIE)})
      SyncFile(executable);
  }
  // QUILLABY for node 1. A run that did not go through the bank leaves bank.dat's lock behind,
  // as the host's lock rules have it; it goes, so that no run waits for an earlier one.
  Launch Door() const {
    RemoveLocks();
    return {{Quillaby, "1", Host.HostDir()}, Host.Root()};
  }
  void RemoveLocks() const {
    Host.Remove("program/bank.daX");
    Host.Remove("host/player.daX");
  }
  // A minimal door, with the host's file protocol or without.
  Launch Minimal(const std::string& screens_file, Program door = kPlainStatic,
                 bool protocol = false) const {
    Launch launch{{kMinimalDoors[door], screens_file}, Host.Root()};
    if (protocol) {
      launch.Argv.push_back(Host.Path("host/player.dat"));
      launch.Argv.push_back(Host.Path("program/bank.dat"));
    }
    return launch;
  }
  Launch Of(Program program, const std::string& screens_file) const {
    if (program == kQuillaby) return Door();
    return Minimal(screens_file, program, program == kWithProtocol);
  }
  void Use(const CallerKind& kind) { Host.WriteFile("host/node1.dat", kind.ControlFile); }
};

// The fewest bytes of each screen, in a file for the minimal door.
std::vector<std::string> FewestScreens(const std::vector<std::string>& screens,
                                       const CallerKind& kind) {
  FewestBytes fewest(kind.Utf8, kind.Ansi);
  std::vector<std::string> out;
  for (size_t i = 0; i < screens.size(); ++i)
    out.push_back(fewest.Next(screens[i], i + 1 == screens.size()));
  return out;
}

std::string WriteScreensFile(const Bench& bench, const std::vector<std::string>& screens,
                             const std::string& name) {
  std::string file;
  for (const std::string& s : screens) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    for (int i = 0; i < 4; ++i) file += static_cast<char>((n >> (8 * i)) & 0xFF);
    file += s;
  }
  bench.Host.WriteFile(name, file);
  return bench.Host.Path(name);
}

// Both programs' screens step by step through libvterm; throws at the first difference.
void CheckSameCells(const SessionRun& door, const SessionRun& minimal, const CallerKind& kind) {
  VirtualScreen a(kRows, kCols, kind.Utf8), b(kRows, kCols, kind.Utf8);
  for (size_t i = 0; i < door.Screens.size(); ++i) {
    a.Feed(door.Screens[i]);
    b.Feed(minimal.Screens[i]);
    const std::string difference = a.DifferenceFrom(b);
    if (!difference.empty()) {
      throw std::runtime_error(std::string(kind.Name) + ", screen \"" +
                               std::string(kMarketSession[i].Screen) +
                               "\": the minimal door draws it otherwise, " + difference);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Figures.

struct Spread {
  double Median = 0, Low = 0, High = 0;  // median and interquartile range
};

Spread SpreadOf(std::vector<double> values, double scale = 1) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)] / scale;
  };
  return {at(0.5), at(0.25), at(0.75)};
}

double MedianOf(std::vector<double> values) { return SpreadOf(std::move(values)).Median; }

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string Shown(const Spread& s, int digits) {
  return Fixed(s.Median, digits) + " [" + Fixed(s.Low, digits) + "-" + Fixed(s.High, digits) + "]";
}

std::string Ratio(double a, double b) { return b > 0 ? Fixed(a / b, 3) + " x" : "-"; }

struct Row {
  std::string Figure, Quillaby, PlainStatic, StaticPie, Ratio, Goal, Note;
};
using Table = std::vector<Row>;

// ---------------------------------------------------------------------------------------------
// System calls, counted by strace over one session.

struct SyscallCounts {
  double ToSquare = 0;
  std::vector<double> PerKey, WritesPerScreen;
};

// The time strace -T puts at the end of a line, in milliseconds.
double CallMs(const std::string& line) {
  const size_t open = line.rfind('<');
  return open == std::string::npos ? 0 : std::atof(line.c_str() + open + 1) * 1000;
}

// A key's read: from the terminal, one byte or more.
bool ReadsAKey(const std::string& call) {
  return call.rfind("read(0,", 0) == 0 && call.find("= -1") == std::string::npos &&
         call.rfind("= 0") != call.size() - 3;
}

// The calls strace logged, without their time of day and the signals' lines.
std::vector<std::string> TracedCalls(const std::string& log) {
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of("0123456789. "));  // the time of day (-ttt)
    if (!line.empty() && line[0] != '+' && line[0] != '-') calls.push_back(line);
  }
  return calls;
}

Launch Traced(const Launch& launch, std::initializer_list<std::string> strace) {
  Launch traced = launch;
  traced.Argv.insert(traced.Argv.begin(), strace);
  return traced;
}

SyscallCounts CountSyscalls(const Launch& launch, const std::string& log) {
  RunSession(Traced(launch, {"/usr/bin/strace", "-qq", "-T", "-ttt", "-o", log, "--"}));
  const std::vector<std::string> calls = TracedCalls(log);
  std::vector<size_t> key_reads;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (ReadsAKey(calls[i])) key_reads.push_back(i);
  }
  SyscallCounts counts;
  if (key_reads.size() < 2) throw std::runtime_error("strace saw no keys in " + log);
  for (size_t i = key_reads[1]; i < calls.size(); ++i) {
    if (calls[i].rfind("write(", 0) == 0) {
      counts.ToSquare = static_cast<double>(i + 1);
      break;
    }
  }
  for (size_t k = 0; k + 1 < key_reads.size(); ++k) {
    counts.PerKey.push_back(static_cast<double>(key_reads[k + 1] - key_reads[k]));
    double writes = 0;
    for (size_t i = key_reads[k]; i < key_reads[k + 1]; ++i)
      writes += calls[i].rfind("write(", 0) == 0;
    counts.WritesPerScreen.push_back(writes);
  }
  return counts;
}

// The syncs of the planned end (after the last key), as the kernel times them: strace stops the
// program at these calls and the key reads alone (seccomp).
struct EndSyncs {
  double Count = 0, Ms = 0;
};

EndSyncs EndSyncsOf(const Launch& launch, const std::string& log) {
  RunSession(Traced(launch, {"/usr/bin/strace", "-qq", "--seccomp-bpf", "-e",
                             "trace=read,fsync,fdatasync,sync_file_range", "-T", "-o", log, "--"}));
  EndSyncs syncs;
  for (const std::string& call : TracedCalls(log)) {
    if (ReadsAKey(call)) {
      syncs = {};
    } else if (call.rfind("read(", 0) != 0) {
      syncs.Count += 1;
      syncs.Ms += CallMs(call);
    }
  }
  return syncs;
}

// ---------------------------------------------------------------------------------------------
// The status line on the sysop's screen: each redraw against the fewest bytes for the cells it
// changed.

struct StatusFigures {
  double Redraws = 0, Bytes = 0, Fewest = 0;
};

StatusFigures MeasureStatusLine(Bench& bench) {
  bench.Host.WriteFile("host/node1.dat", "LOCAL\r\nCHARSET CP437\r\n");
  const SessionRun run = RunSession(bench.Door());
  std::string out;
  for (const std::string& s : run.Screens) out += s;
  VirtualScreen screen(kRows, kCols, false);
  auto status_row = [&] {
    std::vector<std::string> cells;
    const std::string text = screen.Row(kRows - 1);
    for (int col = 0; col < kCols; ++col) {
      cells.push_back((col < static_cast<int>(text.size()) ? text.substr(col, 1) : " ") + "/" +
                      std::to_string(screen.ForegroundAt(kRows - 1, col)) + "/" +
                      std::to_string(screen.BackgroundAt(kRows - 1, col)));
    }
    return cells;
  };
  // The pen the terminal has, as far as the fewest colour change into the status colours goes.
  bool known = false, bright = false, blink = false;
  int hue = -1;  // ANSI 0-7, -1 the terminal's default
  StatusFigures figures;
  const std::string move = "\x1b[" + std::to_string(kRows);
  size_t fed = 0;
  for (size_t at = out.find("\x1b"
                            "7");
       at != std::string::npos; at = out.find("\x1b"
                                              "7",
                                              fed)) {
    const size_t end = out.find(
        "\x1b"
        "8",
        at);
    if (end == std::string::npos) break;
    const std::string draw = out.substr(at, end + 2 - at);
    const std::string before = out.substr(fed, at - fed);
    for (size_t m = before.find("\x1b["); m != std::string::npos; m = before.find("\x1b[", m + 2)) {
      const size_t f = before.find_first_of("mHJK", m + 2);
      if (f == std::string::npos || before[f] != 'm') continue;
      std::stringstream params(before.substr(m + 2, f - m - 2));
      for (std::string p; std::getline(params, p, ';');) {
        const int v = std::atoi(p.c_str());
        if (v == 0) known = true, bright = blink = false, hue = -1;
        if (v == 1) bright = true;
        if (v == 5) blink = true;
        if (v >= 30 && v <= 37) hue = v - 30;
      }
    }
    screen.Feed(before);
    fed = end + 2;
    if (draw.find(move) == std::string::npos || draw.find("\x1b[2K") != std::string::npos) {
      screen.Feed(draw);  // the scroll region or the row's release, no drawing
      continue;
    }
    const std::vector<std::string> old_cells = status_row();
    screen.Feed(draw);
    const std::vector<std::string> new_cells = status_row();
    figures.Redraws += 1;
    figures.Bytes += static_cast<double>(draw.size());
    int first = -1, last = -1;
    for (int col = 0; col < kCols; ++col) {
      if (old_cells[col] != new_cells[col]) {
        if (first < 0) first = col;
        last = col;
      }
    }
    if (first < 0) continue;  // a redraw that changed nothing: none was needed
    const std::string place =
        first == 0 ? move + "H" : move + ";" + std::to_string(first + 1) + "H";
    // Into bright yellow (ANSI 3) on blue: a reset only where brightness or blinking must go.
    const bool reset = !known || blink;
    const size_t sgr = 3 + (reset ? 2 : 0) + (reset || !bright ? 2 : 0) +
                       (reset || hue != 3 ? 3 : 0) + 2;  // ESC [ 0; 1; 33; 44 m
    figures.Fewest +=
        static_cast<double>(2 + place.size() + sgr + static_cast<size_t>(last - first + 1) + 2);
  }
  return figures;
}

// ---------------------------------------------------------------------------------------------
// Many sessions at once on one host directory, each on its own node with its own record, on
// pipes as a BBS's STDIO doors: the entrance, no, the MORE key, the end.

double CrowdWallMs(int sessions) {
  HostFixture host;
  std::vector<quill::PlayerRecord> players;
  for (int i = 0; i < sessions; ++i)
    players.push_back(quill::testing::SamplePlayer(static_cast<uint32_t>(i + 1)));
  host.WritePlayers(players);
  const std::string door = quill::testing::InstallBinary(host.ProgramDir());
  for (int i = 1; i <= sessions; ++i) {
    host.WriteNodeInfo(i - 1, "Caller " + std::to_string(i), i);
    host.WriteFile("host/node" + std::to_string(i) + ".dat", "STDIO\r\n");
  }
  std::vector<pid_t> pids;
  const double start = NowUs();
  for (int i = 1; i <= sessions; ++i) {
    int keys[2];
    if (::pipe(keys) != 0) throw std::runtime_error("pipe");
    if (::write(keys[1], "n ", 2) != 2) throw std::runtime_error("pipe write");
    ::close(keys[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(keys[0], 0);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(host.Root().c_str()) != 0) ::_exit(126);
      const std::string node = std::to_string(i);
      ::execl(door.c_str(), door.c_str(), node.c_str(), host.HostDir().c_str(), nullptr);
      ::_exit(127);
    }
    ::close(keys[0]);
    if (pid > 0) pids.push_back(pid);
  }
  // Every run must end, and end well: a bounded wait, then the ones left are named and killed.
  size_t ended = 0, failed = 0;
  const double give_up = NowUs() + 600e6;
  while (ended < pids.size() && NowUs() < give_up) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);  // any child of the benchmark's
    if (pid <= 0) {
      ::usleep(2000);
      continue;
    }
    ++ended;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  const double wall = (NowUs() - start) / 1000;
  if (ended < pids.size() || failed > 0) {
    for (pid_t pid : pids) ::kill(pid, SIGKILL);  // each a child's id, never -1
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    throw std::runtime_error(std::to_string(sessions) +
                             " sessions at once: " + std::to_string(pids.size() - ended) +
                             " did not end, " + std::to_string(failed) + " ended with an error");
  }
  return wall;
}

// ---------------------------------------------------------------------------------------------
// The table's parts, each for its rows.

std::string Machine() {
  std::ifstream cpu("/proc/cpuinfo");
  std::string model = "unknown processor";
  for (std::string line; std::getline(cpu, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::ifstream version("/proc/sys/kernel/osrelease");
  std::string kernel;
  version >> kernel;
  return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, Linux " +
         kernel;
}

// The machine's load over the last minute.
std::string LoadAverage() {
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  loadavg >> load;
  return load;
}

struct Options {
  int Runs = 40;
  bool Crowd = true;
  std::string Dump;  // where each screen's bytes and the strace logs are written
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      options.Runs = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--skip-crowd") == 0) options.Crowd = false;
    if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) options.Dump = argv[++i];
  }
  return options;
}

// The bytes of each screen at its first showing, then of the whole session, for each kind of
// caller: sent and fewest.
struct ScreenBytes {
  std::string Name;
  size_t Sent[std::size(kKinds)] = {}, Fewest[std::size(kKinds)] = {};
};

struct BytesFigures {
  std::vector<ScreenBytes> Screens;
  std::string Cp437ScreensFile;  // the minimal door's screens for the timed runs
};

// Each kind of caller's session, the check that the minimal door draws the same, the bytes.
BytesFigures MeasureBytes(Bench& bench, const Options& options) {
  BytesFigures figures;
  ScreenBytes whole{"whole session"};
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const CallerKind& kind = kKinds[k];
    bench.Use(kind);
    const SessionRun door = RunSession(bench.Door());
    const std::vector<std::string> fewest = FewestScreens(door.Screens, kind);
    const std::string file = WriteScreensFile(bench, fewest, "screens-" + std::to_string(k));
    if (k == 0) figures.Cp437ScreensFile = file;
    const SessionRun minimal = RunSession(bench.Minimal(file));
    if (!options.Dump.empty()) {
      for (size_t i = 0; i < door.Screens.size(); ++i) {
        const std::string base = options.Dump + "/" + std::to_string(k) + "-" + std::to_string(i);
        std::ofstream(base + "-quillaby", std::ios::binary) << door.Screens[i];
        std::ofstream(base + "-minimal", std::ios::binary) << minimal.Screens[i];
      }
    }
    CheckSameCells(door, minimal, kind);
    if (minimal.Screens != fewest) throw std::runtime_error("the minimal door's bytes went astray");
    std::vector<ScreenBytes>& screens = figures.Screens;
    for (size_t i = 0; i < door.Screens.size(); ++i) {
      const std::string name(kMarketSession[i].Screen);
      auto it = std::find_if(screens.begin(), screens.end(),
                             [&](const ScreenBytes& b) { return b.Name == name; });
      if (it == screens.end()) it = screens.insert(screens.end(), ScreenBytes{name});
      if (it->Sent[k] == 0) it->Sent[k] = door.Screens[i].size(), it->Fewest[k] = fewest[i].size();
      whole.Sent[k] += door.Screens[i].size();
      whole.Fewest[k] += fewest[i].size();
    }
  }
  figures.Screens.push_back(whole);
  return figures;
}

void PrintBytes(const BytesFigures& bytes) {
  std::printf(
      "Bytes a caller gets (sent / fewest that show the same screen), and the seconds "
      "what is sent takes at 2400 and 33600 bit/s (8N1):\n\n"
      "| screen | CP437 | UTF-8 | plain | CP437 at 2400 / 33600 bit/s |\n"
      "|---|---|---|---|---|\n");
  for (const ScreenBytes& b : bytes.Screens) {
    std::printf("| %s |", b.Name.c_str());
    for (size_t k = 0; k < std::size(kKinds); ++k)
      std::printf(" %zu / %zu |", b.Sent[k], b.Fewest[k]);
    const double sent = static_cast<double>(b.Sent[0]) * 10;
    std::printf(" %s / %s s |\n", Fixed(sent / 2400, 2).c_str(), Fixed(sent / 33600, 3).c_str());
  }
  std::printf("\n");
}

// The prescribed waits between the last key and the end.
constexpr double kEndWaitsMs = kClosingPauseMs + kOwnLockWaitMs;

// The bank's save follows its leaving screen's MORE key: the step after it.
const size_t kBankLeft =
    static_cast<size_t>(
        std::find_if(std::begin(kMarketSession), std::end(kMarketSession),
                     [](const SessionStep& s) { return s.Screen == "bank leaving"; }) -
        std::begin(kMarketSession)) +
    1;

// One program's figures over the interleaved runs.
struct Timed {
  std::vector<double> ExecUs, PromptCpuUs, KeyUs, ExitMs, EndMs, BankLeftMs, PeakKib,
      SquareDirtyKib;
};

// The sessions, interleaved: QUILLABY, then each minimal door, run after run. A minimal door
// without the file protocol waits for nothing; with it, it waits what QUILLABY waits at the end
// (the closing pause and its own player.dat lock), which both lose in their figures.
std::array<Timed, kProgramCount> RunInterleaved(Bench& bench, const std::string& screens_file,
                                                int runs) {
  bench.Use(kCp437);
  std::array<Timed, kProgramCount> timed;
  for (int r = 0; r < runs; ++r) {
    for (int program = 0; program < kProgramCount; ++program) {
      const SessionRun run = RunSession(bench.Of(static_cast<Program>(program), screens_file));
      const double waits_ms = program == kQuillaby || program == kWithProtocol ? kEndWaitsMs : 0;
      std::vector<double> keys(run.StepUs.begin() + 1, run.StepUs.end() - 1);
      // The bank's leaving waits on the run's own locks (prescribed): a row of its own.
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(kBankLeft - 1));
      Timed& t = timed[program];
      t.ExecUs.push_back(run.StepUs.front());
      t.PromptCpuUs.push_back(run.PromptCpuUs);
      t.KeyUs.push_back(MedianOf(keys));
      t.ExitMs.push_back(run.ExitUs / 1000 - waits_ms);
      t.EndMs.push_back((run.ExitUs - run.StepUs.back()) / 1000 - waits_ms);
      t.BankLeftMs.push_back(run.StepUs[kBankLeft] / 1000);
      t.PeakKib.push_back(run.PeakKib);
      t.SquareDirtyKib.push_back(run.SquareDirtyKib);
    }
  }
  return timed;
}

// A row of a figure that every program has, its median and spread, the ratio to the plain static
// door.
Row TimedRow(std::string figure, const std::array<Timed, kProgramCount>& timed,
             std::vector<double> Timed::*values, int digits, std::string goal, std::string note) {
  Spread s[kProgramCount];
  for (int p = 0; p < kProgramCount; ++p) s[p] = SpreadOf(timed[p].*values);
  return {std::move(figure),
          Shown(s[kQuillaby], digits),
          Shown(s[kPlainStatic], digits),
          Shown(s[kStaticPie], digits),
          Ratio(s[kQuillaby].Median, s[kPlainStatic].Median),
          std::move(goal),
          std::move(note)};
}

// Starts alone, many more than the sessions: each program to the entrance's prompt and killed
// there, interleaved. The wall time and the processor time from the fork to the prompt.
struct Starts {
  std::vector<double> ExecUs, CpuUs;
};
std::array<Starts, kProgramCount> MeasureStarts(Bench& bench, const std::string& screens_file,
                                                int starts) {
  bench.Use(kCp437);
  std::array<Starts, kProgramCount> figures;
  for (int s = 0; s < starts; ++s) {
    for (int program = 0; program < kProgramCount; ++program) {
      PtySession session(bench.Of(static_cast<Program>(program), screens_file));
      std::string screen;
      figures[program].ExecUs.push_back(session.ReadScreen(kMarketSession[0].Shows, &screen) -
                                        session.StartedUs());
      figures[program].CpuUs.push_back(CpuNs(session.Pid()) / 1000);
      session.Kill();
      bench.RemoveLocks();
    }
  }
  return figures;
}

void AddStartsRows(Table& table, const std::array<Starts, kProgramCount>& starts) {
  const size_t count = starts[kQuillaby].ExecUs.size();
  for (const auto& [figure, values] :
       {std::pair{"exec to the entrance's prompt, " + std::to_string(count) + " starts alone (us)",
                  &Starts::ExecUs},
        std::pair{"processor time, fork to the entrance's prompt, " + std::to_string(count) +
                      " starts alone (us)",
                  &Starts::CpuUs}}) {
    Spread s[kProgramCount];
    for (int p = 0; p < kProgramCount; ++p) s[p] = SpreadOf(starts[p].*values);
    table.push_back(
        {figure, Shown(s[kQuillaby], 0), Shown(s[kPlainStatic], 0), Shown(s[kStaticPie], 0),
         Ratio(s[kQuillaby].Median, s[kPlainStatic].Median), "<= 1.1 x",
         "the -static door with the file protocol: " + Fixed(s[kWithProtocol].Median, 0) + " us, " +
             Ratio(s[kQuillaby].Median, s[kWithProtocol].Median)});
  }
}

void AddStartAndKeyRows(Table& table, const std::array<Timed, kProgramCount>& timed) {
  const double with_protocol = MedianOf(timed[kWithProtocol].ExecUs);
  table.push_back(TimedRow("exec to the entrance's prompt (us)", timed, &Timed::ExecUs, 0,
                           "<= 1.1 x",
                           "the -static door with the file protocol: " + Fixed(with_protocol, 0) +
                               " us, " + Ratio(MedianOf(timed[kQuillaby].ExecUs), with_protocol)));
  // The processor time a start takes, which a loaded machine stretches far less than the wall
  // time: the child's from the fork, so the exec and all of the start.
  table.push_back(TimedRow("processor time, fork to the entrance's prompt (us)", timed,
                           &Timed::PromptCpuUs, 0, "<= 1.1 x",
                           "the -static door with the file protocol: " +
                               Fixed(MedianOf(timed[kWithProtocol].PromptCpuUs), 0) + " us"));
  table.push_back(TimedRow("key to the next screen (us, median over the session's keys)", timed,
                           &Timed::KeyUs, 0, "<= 1.1 x",
                           "leaving the bank is a row of its own below"));
}

// The end: the last key to the exit, and the planned end alone, each less the prescribed waits;
// the syncs of the end-of-run save are counted, timed and held apart.
void AddEndRows(Table& table, const std::array<Timed, kProgramCount>& timed, const Bench& bench,
                const Options& options, const std::string& logs) {
  std::vector<double> counts, sync_ms;
  for (int r = 0; r < std::min(options.Runs, 10); ++r) {
    const EndSyncs syncs = EndSyncsOf(bench.Door(), logs + "/strace-end.log");
    counts.push_back(syncs.Count);
    sync_ms.push_back(syncs.Ms);
  }
  const Spread syncs = SpreadOf(sync_ms);
  const double reference_exit = MedianOf(timed[kPlainStatic].ExitMs);
  const std::string sync_note = Fixed(MedianOf(counts), 0) + " fsyncs of the end-of-run save " +
                                "(strace -T): " + Shown(syncs, 2) + " ms";
  table.push_back(
      TimedRow("key to exit less the prescribed waits (ms)", timed, &Timed::ExitMs, 2,
               "<= 2 x + the fsyncs (" + Fixed(2 * reference_exit + syncs.Median, 2) + " ms)",
               "the closing lines' screen, the pause's and polls' late wake-ups, the end; the "
               "-static door with the file protocol and the same waits: " +
                   Fixed(MedianOf(timed[kWithProtocol].ExitMs), 2) + " ms"));
  std::vector<double> rest;
  for (double end : timed[kQuillaby].EndMs) rest.push_back(end - syncs.Median);
  const Spread rest_ms = SpreadOf(rest), end_plain = SpreadOf(timed[kPlainStatic].EndMs);
  // Like for like: the door that keeps the file protocol waits what QUILLABY waits, and wakes
  // to its save as late and on as cold a processor.
  const double end_protocol = MedianOf(timed[kWithProtocol].EndMs);
  table.push_back(
      {"the planned end: the closing lines shown to the exit, less the prescribed "
       "waits and the fsyncs (ms)",
       Shown(rest_ms, 2), Shown(end_plain, 2), Shown(SpreadOf(timed[kStaticPie].EndMs), 2),
       Ratio(rest_ms.Median, end_plain.Median), "<= 2 x",
       sync_note +
           "; the -static door with the file protocol, its closing pause, lock polls and "
           "save: " +
           Fixed(end_protocol, 2) + " ms, " + Ratio(rest_ms.Median, end_protocol)});
}

void AddSyscallRows(Table& table, const Bench& bench, const std::string& screens_file,
                    const std::string& logs) {
  const SyscallCounts door = CountSyscalls(bench.Door(), logs + "/strace-door.log");
  const SyscallCounts plain =
      CountSyscalls(bench.Minimal(screens_file), logs + "/strace-minimal.log");
  const SyscallCounts pie =
      CountSyscalls(bench.Minimal(screens_file, kStaticPie), logs + "/strace-minimal-pie.log");
  const SyscallCounts protocol =
      CountSyscalls(bench.Minimal(screens_file, kPlainStatic, true), logs + "/strace-protocol.log");
  table.push_back(
      {"system calls, exec to the square", Fixed(door.ToSquare, 0),
       Fixed(plain.ToSquare, 0) + "; " + Fixed(protocol.ToSquare, 0) + " with the file protocol",
       Fixed(pie.ToSquare, 0), Ratio(door.ToSquare, protocol.ToSquare),
       "<= 1.3 x the file protocol's",
       "ratio to the plain static reference with the file protocol"});
  const Spread per_key = SpreadOf(door.PerKey), plain_per_key = SpreadOf(plain.PerKey);
  table.push_back({"system calls per key",
                   Shown(per_key, 0) + ", max " +
                       Fixed(*std::max_element(door.PerKey.begin(), door.PerKey.end()), 0),
                   Shown(plain_per_key, 0), Shown(SpreadOf(pie.PerKey), 0),
                   Ratio(per_key.Median, plain_per_key.Median), "<= 3",
                   "the max: leaving the bank, its lock polls and save"});
  table.push_back(
      {"write() per screen",
       Fixed(MedianOf(door.WritesPerScreen), 0) + ", max " +
           Fixed(*std::max_element(door.WritesPerScreen.begin(), door.WritesPerScreen.end()), 0),
       Fixed(MedianOf(plain.WritesPerScreen), 0), Fixed(MedianOf(pie.WritesPerScreen), 0), "-", "1",
       ""});
}

void AddMemoryRows(Table& table, const std::array<Timed, kProgramCount>& timed) {
  table.push_back(
      TimedRow("the node's own memory at the square, Private_Dirty of smaps_rollup "
               "(KiB)",
               timed, &Timed::SquareDirtyKib, 0, "<= 1.25 x",
               "what each node adds: its heap, stack and written data; the code's "
               "pages are shared by all nodes"));
  table.push_back(TimedRow("peak resident memory by the last prompt, VmHWM (KiB)", timed,
                           &Timed::PeakKib, 0, "-", "the shared code's pages counted"));
}

// Idle processor time at the entrance's prompt, two seconds each.
void AddIdleRow(Table& table, const Bench& bench, const std::string& screens_file) {
  double percent[2] = {};
  for (const Program program : {kQuillaby, kPlainStatic}) {
    PtySession session(bench.Of(program, screens_file));
    std::string screen;
    session.ReadScreen(kMarketSession[0].Shows, &screen);
    const double before = CpuNs(session.Pid()), from = NowUs();
    ::usleep(2000000);
    percent[program] = (CpuNs(session.Pid()) - before) / 1000 / (NowUs() - from) * 100;
  }
  table.push_back({"CPU at a prompt (% of a core, 2 s)", Fixed(percent[kQuillaby], 3),
                   Fixed(percent[kPlainStatic], 3), "-", "-", "0", ""});
}

void AddStatusLineRow(Table& table, Bench& bench) {
  const StatusFigures status = MeasureStatusLine(bench);
  const double redraws = std::max(status.Redraws, 1.0);
  table.push_back(
      {"bytes per status line redraw (sysop's screen)",
       Fixed(status.Bytes / redraws, 1) + " in " + Fixed(status.Redraws, 0) + " redraws",
       Fixed(status.Fewest / redraws, 1) + " fewest", "-", Ratio(status.Bytes, status.Fewest),
       "1.000 x", "ratio to the fewest bytes"});
}

// The waits the lock rules and the closing pause prescribe, as a caller meets them.
void AddPrescribedRows(Table& table, const std::array<Timed, kProgramCount>& timed, Bench& bench,
                       const Options& options) {
  std::array<Timed, kProgramCount> with_waits = timed;
  for (double& ms : with_waits[kQuillaby].ExitMs) ms += kEndWaitsMs;
  Row exit = TimedRow(
      "prescribed: key to exit (ms)", with_waits, &Timed::ExitMs, 2, Fixed(kEndWaitsMs, 0) + " ms",
      Fixed(kClosingPauseMs, 0) + " ms closing pause + " + Fixed(kOwnLockWaitMs, 0) +
          " ms on the run's own player.dat lock at the save");
  exit.Ratio = "-";
  table.push_back(exit);
  Row leaving = TimedRow("prescribed: leaving the bank, the MORE key to the square (ms)", timed,
                         &Timed::BankLeftMs, 2, Fixed(2 * kOwnLockWaitMs, 0) + " ms",
                         "the save waits out the run's own player.dat and bank.dat locks");
  leaving.Ratio = "-";
  table.push_back(leaving);
  // A start after a session that left bank.dat's lock behind (one that never went to the bank).
  std::vector<double> start_after_lock;
  for (int r = 0; r < std::min(options.Runs, 5); ++r) {
    const Launch launch = bench.Door();
    bench.Host.WriteFile("program/bank.daX", "");
    PtySession session(launch);
    std::string screen;
    start_after_lock.push_back(
        (session.ReadScreen(kMarketSession[0].Shows, &screen) - session.StartedUs()) / 1000);
  }
  table.push_back({"prescribed: exec to the prompt after a run that left bank.daX (ms)",
                   Shown(SpreadOf(start_after_lock), 2), "-", "-", "-",
                   Fixed(kOwnLockWaitMs, 0) + " ms",
                   "a session that never went to the bank leaves bank.dat's lock; the next start "
                   "waits it out"});
}

void AddCrowdRows(Table& table) {
  for (int sessions : {64, 256}) {
    const double wall = CrowdWallMs(sessions);
    // A run that finds both locks held waits each out (its polls, then the break), then its
    // closing pause and its own player.dat lock at the save.
    const double path = 2 * kOwnLockWaitMs + kClosingPauseMs + kOwnLockWaitMs;
    table.push_back(
        {"prescribed: " + std::to_string(sessions) + " sessions at once, wall time (ms)",
         Fixed(wall, 0), "-", "-", Ratio(wall, path), Fixed(path, 0) + " ms",
         "the path: player.dat's and bank.dat's locks held by others, 450 ms each, the "
         "closing pause, the run's own lock at the save"});
  }
}

void PrintTable(const Table& table) {
  std::printf(
      "| figure | QUILLABY | smallest door, -static | smallest door, -static-pie | ratio to "
      "-static | goal | note |\n|---|---|---|---|---|---|---|\n");
  for (const Row& row : table) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", row.Figure.c_str(), row.Quillaby.c_str(),
                row.PlainStatic.c_str(), row.StaticPie.c_str(), row.Ratio.c_str(), row.Goal.c_str(),
                row.Note.c_str());
  }
}

int Main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Bench bench;
  const std::string load_before = LoadAverage();
  const BytesFigures bytes = MeasureBytes(bench, options);
  const std::array<Timed, kProgramCount> timed =
      RunInterleaved(bench, bytes.Cp437ScreensFile, options.Runs);
  const std::array<Starts, kProgramCount> starts =
      MeasureStarts(bench, bytes.Cp437ScreensFile, 10 * options.Runs);
  const std::string logs = options.Dump.empty() ? bench.Host.Root() : options.Dump;
  Table table;
  AddStartAndKeyRows(table, timed);
  AddStartsRows(table, starts);
  AddEndRows(table, timed, bench, options, logs);
  AddSyscallRows(table, bench, bytes.Cp437ScreensFile, logs);
  AddMemoryRows(table, timed);
  AddIdleRow(table, bench, bytes.Cp437ScreensFile);
  AddStatusLineRow(table, bench);
  AddPrescribedRows(table, timed, bench, options);
  if (options.Crowd) AddCrowdRows(table);

  std::printf(
      "Machine: %s, load average %s at the start and %s at the end. %d interleaved runs; LOCAL "
      "on an 80x25 pseudo-terminal, STATUSLINE OFF except for the status line's row.\n\n",
      Machine().c_str(), load_before.c_str(), LoadAverage().c_str(), options.Runs);
  PrintBytes(bytes);
  PrintTable(table);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quill_bench: %s\n", e.what());
    return 1;
  }
}
