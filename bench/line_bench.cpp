// The real line as a caller gets it: the bytes the built QUILLABY sends for the entrance and the
// market square against the fewest bytes that show the same screen, and the time from starting
// the program to its first screen. The program runs in door mode on STDIO with pipes, in a host
// directory made here; it is found beside this benchmark (bin/QUILLABY) or named by $QUILLABY.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostfiles/player_record.h"
#include "testing/piped_program.h"

namespace {

namespace fs = std::filesystem;

std::string ProgramPath() {
  if (const char* named = std::getenv("QUILLABY")) return named;
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) throw std::runtime_error("cannot find the benchmark's own path");
  return (fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / "bin" / "QUILLABY")
      .string();
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A host directory with one caller (record 0) and the program beside it.
class BenchHost {
 public:
  explicit BenchHost(const std::string& control_file) {
    std::string pattern = (fs::temp_directory_path() / "quill-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ / "host");
    fs::create_directories(root_ / "program");
    quill::PlayerRecord player;
    player.HitPoints = 40;
    player.MaxHitPoints = 50;
    player.WeaponName = "Foul Language";
    player.ForestFights = 10;
    player.Gold = 1000;
    player.Level = 3;
    player.ArmorName = "YOU'RE NAKED!!!!";
    const auto bytes = quill::EncodePlayerRecord(player);
    WriteFile(root_ / "host/player.dat", std::string(bytes.begin(), bytes.end()));
    WriteFile(root_ / "host/info.1",
              "0\r\n0\r\nReal Name\r\nAlias\r\n1\r\nTester\r\nCity\r\nPhone\r\n0\r\n0\r\n0\r\n");
    WriteFile(root_ / "host/node1.dat", control_file);
    WriteFile(root_ / "host/lognow.txt", "");
    WriteFile(root_ / "program/bank.dat", "");
    WriteFile(root_ / "program/names.txt", "Pip\r\n");
    fs::copy_file(ProgramPath(), root_ / "program/QUILLABY");
    fs::permissions(root_ / "program/QUILLABY", fs::perms::owner_all);
  }
  ~BenchHost() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& Root() const { return root_; }
  // A lock that a run left behind would make the next one wait.
  void ClearLocks() const {
    std::error_code ignored;
    fs::remove(root_ / "program/bank.daX", ignored);
    fs::remove(root_ / "host/player.daX", ignored);
  }

 private:
  fs::path root_;
};

using quill::testing::PipedProgram;

// QUILLABY in door mode for the host, on pipes.
std::unique_ptr<PipedProgram> StartDoor(const BenchHost& host) {
  return std::make_unique<PipedProgram>(
      std::vector<std::string>{(host.Root() / "program/QUILLABY").string(), "1",
                               (host.Root() / "host").string() + "/"},
      host.Root().string());
}

// Reads until the output holds the text (counted from `from`); a run that never shows it ends
// the benchmark.
void WaitFor(PipedProgram& run, std::string_view text, size_t from = 0) {
  const bool shown = run.WaitUntil(
      [&](const std::string& output) { return output.find(text, from) != std::string::npos; },
      10000);
  if (!shown) throw std::runtime_error("the program never showed \"" + std::string(text) + "\"");
}

// Ends the run as a dropped line, the way every run here ends.
void Drop(PipedProgram& run) {
  run.CloseInput();
  if (run.WaitExit() < 0) throw std::runtime_error("the program did not end");
}

// Processor time the program has used so far, in clock ticks (user and system).
long CpuTicks(const PipedProgram& run) {
  std::ifstream stat("/proc/" + std::to_string(run.Pid()) + "/stat");
  std::string field;
  std::getline(stat, field, ')');                 // past the command name, which may hold blanks
  for (int i = 0; i < 11 && stat >> field;) ++i;  // fields 3 to 13
  long user = 0, system = 0;
  stat >> user >> system;
  return user + system;
}

// The foreground in force on an ANSI terminal, as far as the module's colours go.
struct Pen {
  int color = -1;  // ANSI colour 0-7; -1: not known (the terminal's default)
  bool bright = false, blink = false;
  bool known = true;  // false: what the terminal had before the program (only a reset tells)
  bool operator==(const Pen&) const = default;
};

// The fewest bytes of one SGR sequence that turn `from` into `to`, with the parameters every
// ANSI BBS terminal knows (0, 1, 5, 30-37): a reset where brightness or blinking must go.
size_t ShortestSgr(const Pen& from, const Pen& to) {
  size_t best = SIZE_MAX;
  for (int set = 1; set < 16; ++set) {
    const bool reset = set & 1, bold = set & 2, blink = set & 4, color = set & 8;
    if (!from.known && !reset) continue;
    Pen pen = reset ? Pen{} : from;
    if (bold) pen.bright = true;
    if (blink) pen.blink = true;
    if (color) pen.color = to.color;
    if (!(pen == to)) continue;
    const size_t params = reset + bold + blink + (color ? 2u : 0u);
    const size_t count = reset + bold + blink + color;
    best = std::min(best, 3 + params + (count - 1));  // ESC [ params (with ';') m
  }
  return best;
}

struct ByteCount {
  size_t sent = 0;     // what the program wrote
  size_t minimal = 0;  // the same screens with the fewest colour bytes and no second erase
  size_t text = 0;     // the text and line ends alone
};

// Reads an ANSI stream: text, SGR sequences and the erase-and-home of a clear-screen.
ByteCount CountBytes(const std::string& out) {
  ByteCount count;
  count.sent = out.size();
  Pen wanted{.known = false}, shown{.known = false};  // until the program sets a colour
  bool blank_screen = false;
  for (size_t i = 0; i < out.size();) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t end = i + 2;
      while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
      const std::string params = out.substr(i + 2, end - i - 2);
      if (out[end] == 'm') {
        size_t at = 0;
        while (at <= params.size()) {
          const size_t next = std::min(params.find(';', at), params.size());
          const int p = std::atoi(params.substr(at, next - at).c_str());
          if (p == 0) wanted = Pen{};
          if (p == 1) wanted.bright = true;
          if (p == 5) wanted.blink = true;
          if (p >= 30 && p <= 37) wanted.color = p - 30;
          at = next + 1;
        }
      } else if (out[end] == 'J') {
        if (!blank_screen) count.minimal += 7;  // ESC [ 2 J ESC [ H
        blank_screen = true;
      }
      i = end + 1;
      continue;
    }
    const char c = out[i++];
    ++count.text;
    ++count.minimal;
    blank_screen = false;
    // Only a glyph shows its colour: blanks and line ends need none.
    if (c != ' ' && c != '\r' && c != '\n' && !(shown == wanted)) {
      count.minimal += ShortestSgr(shown, wanted);
      shown = wanted;
    }
  }
  return count;
}

// The entrance, then the market square, as one caller gets them.
std::string EntranceAndSquare(const BenchHost& host) {
  host.ClearLocks();
  const std::unique_ptr<PipedProgram> run = StartDoor(host);
  WaitFor(*run, "Shall you enter? [");
  run->Send("y");
  WaitFor(*run, "MORE");
  const size_t square = run->Output().size();
  run->Send(" ");
  WaitFor(*run, "What do you wish to do? [", square);
  WaitFor(*run, " ", run->Output().rfind("What do you wish to do? ["));
  std::string out = run->Output();
  Drop(*run);
  return out;
}

void BM_EntranceAndSquareBytes(benchmark::State& state, const char* control_file) {
  BenchHost host(control_file);
  ByteCount count;
  for (auto _ : state) count = CountBytes(EntranceAndSquare(host));
  state.counters["bytes_sent"] = static_cast<double>(count.sent);
  state.counters["bytes_minimal"] = static_cast<double>(count.minimal);
  state.counters["bytes_text_only"] = static_cast<double>(count.text);
  state.counters["sent_over_minimal"] =
      static_cast<double>(count.sent) / static_cast<double>(count.minimal);
}
BENCHMARK_CAPTURE(BM_EntranceAndSquareBytes, cp437_ansi, "STDIO\r\nCHARSET CP437\r\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_EntranceAndSquareBytes, utf8_ansi, "STDIO\r\nCHARSET UTF8\r\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_EntranceAndSquareBytes, cp437_plain, "STDIO\r\nANSI OFF\r\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// From the start of the program to the entrance's prompt on the caller's line.
void BM_TimeToFirstScreen(benchmark::State& state) {
  BenchHost host("STDIO\r\n");
  for (auto _ : state) {
    host.ClearLocks();
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<PipedProgram> run = StartDoor(host);
    WaitFor(*run, "Shall you enter? [");
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    Drop(*run);
  }
}
BENCHMARK(BM_TimeToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The same first screen from the smallest program that can show it: cat of a file holding the
// bytes QUILLABY sends for it. QUILLABY's time over this one is its start-up's cost.
void BM_MinimalProgramFirstScreen(benchmark::State& state) {
  BenchHost host("STDIO\r\n");
  std::string screen;
  {
    const std::unique_ptr<PipedProgram> run = StartDoor(host);
    WaitFor(*run, "Shall you enter? [");
    screen = run->Output();
    Drop(*run);
  }
  WriteFile(host.Root() / "screen", screen);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PipedProgram run({"/bin/cat", (host.Root() / "screen").string()}, host.Root().string());
    WaitFor(run, "Shall you enter? [");
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    Drop(run);
  }
}
BENCHMARK(BM_MinimalProgramFirstScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// Processor time while the caller sits at a prompt for two seconds: the wait sleeps in poll().
void BM_IdleCpuAtAPrompt(benchmark::State& state) {
  BenchHost host("STDIO\r\nINACTIVITY 0\r\n");
  long ticks = 0;
  for (auto _ : state) {
    host.ClearLocks();
    const std::unique_ptr<PipedProgram> run = StartDoor(host);
    WaitFor(*run, "Shall you enter? [");
    const long before = CpuTicks(*run);
    ::sleep(2);
    ticks = CpuTicks(*run) - before;
    Drop(*run);
  }
  state.counters["cpu_ticks_in_2s"] = static_cast<double>(ticks);
  state.counters["ticks_per_second"] = static_cast<double>(::sysconf(_SC_CLK_TCK));
}
BENCHMARK(BM_IdleCpuAtAPrompt)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
