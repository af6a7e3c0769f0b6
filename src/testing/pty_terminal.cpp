/*
 * Runs a program on the slave side of a pseudo-terminal and keeps a libvterm screen in step with
 * what it writes. The PtyTerminal constructor forks and execs; the parent keeps the master
 * descriptor, from which Pump moves output into the raw log and the emulator, then sends the
 * emulator's answers back as input. No thread reads in the background, so the screen accessors
 * pump first and the waits pump as they poll. Reap collects the exit status once and sets exited_,
 * which guards later signals and waits. The functions at the end find, copy and compare what tests
 * run on.
 */
#include "testing/pty_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/child_signals.h"
#include "testing/piped_program.h"

extern char** environ;

namespace quill::testing {
namespace {

// ANSI colour order (red first) to PC order (blue first).
constexpr int kPcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Each branch puts the highest bits in the lead byte and six bits in each byte after it: 0xE9
// gives C3 A9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The PC colour of an indexed cell colour; the default colour is `fallback`.
int PcColor(const VTermColor& color, bool is_default, bool bold, int fallback) {
  // The default flag sits beside the colour's RGB or index type, so it is tested before the type.
  // A bold default foreground goes from 7 to 15.
  if (is_default) return bold && fallback < 8 ? fallback + 8 : fallback;
  if (!VTERM_COLOR_IS_INDEXED(&color)) return -1;
  const int index = color.indexed.idx;
  // Bold red is ANSI 1, so 4 + 8 = 12. Index 9, bright red, gives the same 12 below, where bold
  // adds nothing more.
  if (index < 8) return kPcFromAnsi[index] + (bold ? 8 : 0);
  if (index < 16) return kPcFromAnsi[index - 8] + 8;
  return -1;
}

// libvterm may call this several times for one write, so the bytes are appended. `user` is the
// answers_ of the screen that registered it.
void CollectAnswer(const char* bytes, size_t length, void* user) {
  static_cast<std::string*>(user)->append(bytes, length);
}

// Looks at the test's overrides alone; the first locale entry in list order decides how the
// emulator reads bytes.
bool LocaleIsUtf8(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LC_CTYPE=", 0) == 0 ||
        entry.rfind("LANG=", 0) == 0) {
      const std::string value = entry.substr(entry.find('=') + 1);
      return value.find("UTF-8") != std::string::npos || value.find("utf8") != std::string::npos;
    }
  }
  // With no override the program runs under the harness's LC_ALL=C.UTF-8.
  return true;
}

// The program's environment: ours without the terminal and locale variables, then the
// harness's own, then the test's.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  // "LC_" has no '=' so that it covers the whole family; the other names end in '=' so that longer
  // names sharing the prefix stay.
  auto is_ours = [](std::string_view entry) {
    for (std::string_view name : {"TERM=", "LANG=", "LC_", "COLUMNS=", "LINES="}) {
      if (entry.substr(0, name.size()) == name) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    if (!is_ours(*entry)) env.emplace_back(*entry);
  }
  env.emplace_back("TERM=xterm");
  env.emplace_back("LC_ALL=C.UTF-8");
  for (const std::string& entry : overrides) {
    // For a bare "NAME" find returns npos and substr takes the whole entry, so both forms give
    // "NAME=".
    const std::string name = entry.substr(0, entry.find('=')) + "=";
    // Removing the old entry first keeps names unique: "TERM=vt100" replaces the harness's
    // TERM=xterm, and of two overrides the later wins.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  }
  return env;
}

// In the child: every descriptor above 2 that the test did not hand over is closed, the handed
// ones stay open across exec. `keep` is sorted.
void CloseOtherDescriptors(const std::vector<int>& keep) {
  // `first` is the lowest descriptor not yet dealt with. With keep = {5, 9} the calls close 3-4,
  // then 6-8, then 10 and up. Unsorted, {9, 5} would close 5 on the way to 9.
  unsigned first = 3;
  for (int fd : keep) {
    if (fd < 3) continue;
    // Neighbouring or repeated descriptors leave no gap, and close_range refuses a range whose end
    // lies before its start.
    if (static_cast<unsigned>(fd) > first) ::close_range(first, static_cast<unsigned>(fd) - 1, 0);
    ::fcntl(fd, F_SETFD, 0);
    first = static_cast<unsigned>(fd) + 1;
  }
  ::close_range(first, ~0U, 0);
}

}  // namespace

VirtualScreen::VirtualScreen(int rows, int cols, bool utf8)
    : rows_(rows), cols_(cols), vterm_(vterm_new(rows, cols)) {
  vterm_set_utf8(vterm_, utf8 ? 1 : 0);
  // libvterm holds the address of answers_, so the object must stay where it is; the class forbids
  // copying.
  vterm_output_set_callback(vterm_, CollectAnswer, &answers_);
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm needs this reset before the screen is used; the 1 asks for a hard one, which also
  // clears the cells.
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to the VTerm and goes with it.
VirtualScreen::~VirtualScreen() { vterm_free(vterm_); }

// The parser keeps its state between calls, so an escape sequence or a character split over two
// chunks is still read whole.
void VirtualScreen::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

std::string VirtualScreen::TakeAnswers() { return std::exchange(answers_, {}); }

void VirtualScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vterm_, rows, cols);
  vterm_screen_flush_damage(screen_);
}

std::string VirtualScreen::Row(int row) const {
  std::string text;
  for (int col = 0; col < cols_;) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    // A cell that was never written or was erased has no characters, but it must still take up its
    // column.
    if (cell.chars[0] == 0) {
      text += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
        AppendUtf8(cell.chars[i], &text);
      }
    }
    // A double-width character covers two columns, so its second cell is skipped. The minimum of 1
    // keeps the loop moving.
    col += std::max<int>(1, cell.width);
  }
  // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VirtualScreen::ScreenText() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) {
    if (row) text += '\n';
    text += Row(row);
  }
  return text;
}

int VirtualScreen::ForegroundAt(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return PcColor(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), cell.attrs.bold, 7);
}

int VirtualScreen::BackgroundAt(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  // Bold brightens only the foreground, so it is passed as false here; the default background is
  // black, 0.
  return PcColor(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), false, 0);
}

std::pair<int, int> VirtualScreen::Cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.row, pos.col};
}

std::string VirtualScreen::DifferenceFrom(const VirtualScreen& other) const {
  if (rows_ != other.rows_ || cols_ != other.cols_) return "the sizes differ";
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_; ++col) {
      VTermScreenCell a, b;
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &a);
      vterm_screen_get_cell(other.screen_, VTermPos{row, col}, &b);
      // An erased cell and a written blank look the same.
      for (VTermScreenCell* cell : {&a, &b}) {
        if (cell->chars[0] == 0) cell->chars[0] = ' ', cell->chars[1] = 0;
      }
      // Looking at `a` is enough: if only one of the two is blank, the characters already differ.
      const bool glyph = a.chars[0] != ' ';
      bool same_chars = true;  // the characters up to the first 0; what follows is not set
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && same_chars; ++i) {
        same_chars = a.chars[i] == b.chars[i];
        if (a.chars[i] == 0) break;
      }
      // The colours are compared as shown, so bold red and bright red count as equal: both are 12.
      const bool same = same_chars && BackgroundAt(row, col) == other.BackgroundAt(row, col) &&
                        (!glyph || (ForegroundAt(row, col) == other.ForegroundAt(row, col) &&
                                    a.attrs.blink == b.attrs.blink));
      if (!same) {
        return "row " + std::to_string(row) + " column " + std::to_string(col) + ": \"" + Row(row) +
               "\" against \"" + other.Row(row) + "\"";
      }
    }
  }
  // The cursor comes last, so this answer means that all the cells agree.
  if (Cursor() != other.Cursor()) return "the cursor differs";
  return "";
}

PtyTerminal::PtyTerminal(std::vector<std::string> argv, std::string cwd, int rows, int cols,
                         PtyOptions options)
    : screen_(rows, cols, LocaleIsUtf8(options.Env)) {
  if (argv.empty()) throw std::invalid_argument("PtyTerminal needs a program");
  int slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The size is set as the pair is opened, so the program finds it right from its first query.
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave, &start_termios_);

  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  const std::vector<std::string> env = ChildEnvironment(options.Env);
  std::vector<int> inherit = options.InheritFds;
  std::sort(inherit.begin(), inherit.end());
  // These point into the strings of `env` and `argv`, which must not change or go away before
  // execve.
  std::vector<char*> env_pointers, argv_pointers;
  for (const std::string& entry : env) env_pointers.push_back(const_cast<char*>(entry.c_str()));
  env_pointers.push_back(nullptr);
  for (std::string& arg : argv) argv_pointers.push_back(arg.data());
  argv_pointers.push_back(nullptr);

  // The parent closes its copy of the slave after this; while it held one, the master would not
  // report that the program had closed its end, which Pump relies on.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    ::close(master_);
    // Starts a new session with the slave as its controlling terminal and as descriptors 0-2. It
    // must precede CloseOtherDescriptors, which would close the slave. Exit code 126 marks a
    // failed setup, 127 a failed exec.
    if (::login_tty(slave) != 0) ::_exit(126);
    GiveChildDefaultSignals();
    CloseOtherDescriptors(inherit);
    // Entered before the change of user, so with the test's own rights. In that change setuid
    // comes last, because it gives up the right to make the other two calls.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // The files the test made are the other user's too; the terminal stays the test's.
    if (options.OtherUser &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)) {
      ::_exit(126);
    }
    ::execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  ::close(slave);
}

PtyTerminal::~PtyTerminal() {
  // Once reaped, the pid may belong to another process, so it is not signalled. Reap(0) blocks
  // until the killed program is collected, leaving no zombie.
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Reap(0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the rest goes in the next round.
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program is gone
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyTerminal::Pump(int timeout_ms) {
  pollfd wait{master_, POLLIN, 0};
  // Only the first poll waits; later rounds drain what is there. An interrupted poll also drops
  // the timeout to 0, so Pump can return early, and the waits keep their own deadlines.
  for (int timeout = timeout_ms;; timeout = 0) {
    const int ready = ::poll(&wait, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    // A hang-up can come with output still buffered, so it leads to a read as well.
    if (ready <= 0 || !(wait.revents & (POLLIN | POLLHUP))) return;
    char chunk[4096];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) return;  // EIO: the program has closed its end
    raw_.append(chunk, static_cast<size_t>(n));
    screen_.Feed(std::string_view(chunk, static_cast<size_t>(n)));
    // Answered at once, since a program that asked for the cursor position may be waiting for the
    // reply before it writes more.
    const std::string answers = screen_.TakeAnswers();
    if (!answers.empty()) Send(answers);
  }
}

bool PtyTerminal::WaitUntilImpl(const std::function<bool()>& holds, int timeout_ms) {
  const int64_t deadline = SteadyMs() + timeout_ms;
  for (;;) {
    // Read before the test, so even a timeout of 0 judges the current output once.
    Pump(0);
    if (holds()) return true;
    const int64_t left = deadline - SteadyMs();
    if (left <= 0) return false;
    // Once the program has gone, its last output has been read above.
    if (exited_ || Reap(WNOHANG)) {
      // The program may have written between the last Pump and its end.
      Pump(0);
      return holds();
    }
    // Capped so that the program's end is noticed soon: 5000 ms left waits at most 50, 12 ms left
    // waits 12.
    Pump(static_cast<int>(std::min<int64_t>(left, 50)));
  }
}

bool PtyTerminal::WaitFor(std::string_view text, int timeout_ms) {
  // Rows are joined by '\n', so a text that wraps onto the next row is not found without it, nor
  // is one that has scrolled off.
  return WaitUntilImpl([&] { return screen_.ScreenText().find(text) != std::string::npos; },
                       timeout_ms);
}

std::string PtyTerminal::Row(int row) {
  Pump(0);
  return screen_.Row(row);
}

std::string PtyTerminal::ScreenText() {
  Pump(0);
  return screen_.ScreenText();
}

int PtyTerminal::ForegroundAt(int row, int col) {
  Pump(0);
  return screen_.ForegroundAt(row, col);
}

int PtyTerminal::BackgroundAt(int row, int col) {
  Pump(0);
  return screen_.BackgroundAt(row, col);
}

bool PtyTerminal::Reap(int options) {
  // waitpid reports an ended child once, so the stored result answers later calls.
  if (exited_) return true;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, options);
  } while (done < 0 && errno == EINTR);
  // 0 means still running under WNOHANG, -1 an error; neither sets an exit code.
  if (done != pid_) return false;
  exited_ = true;
  // An exit with 3 gives 3; an end by SIGKILL, 9, gives 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

int PtyTerminal::WaitExit(int timeout_ms) {
  const int64_t deadline = SteadyMs() + timeout_ms;
  while (!Reap(WNOHANG)) {
    if (SteadyMs() >= deadline) return -1;
    // Reading goes on while waiting, because a program blocked on a full terminal buffer could not
    // reach its end.
    Pump(20);
  }
  Pump(0);
  return exit_code_;
}

int PtyTerminal::WaitExitUnread(int timeout_ms) {
  const int64_t deadline = SteadyMs() + timeout_ms;
  // Nothing is read here, so a program that blocks on a full buffer runs into the timeout and
  // gives -1.
  while (!Reap(WNOHANG)) {
    if (SteadyMs() >= deadline) return -1;
    ::usleep(20000);
  }
  Pump(0);
  return exit_code_;
}

void PtyTerminal::Signal(int signal_number) {
  if (!exited_ && pid_ > 0) ::kill(pid_, signal_number);
}

void PtyTerminal::Resize(int rows, int cols) {
  // Output written for the old size is laid out before the size changes.
  Pump(0);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The emulator changes before the ioctl raises SIGWINCH, so the program's redraw meets a screen
  // of the new size.
  screen_.Resize(rows, cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

// The reference is to the growing log: later calls that pump add to it, so copy it to keep a
// snapshot.
const std::string& PtyTerminal::RawOutput() {
  Pump(0);
  return raw_;
}

// On Linux a pseudo-terminal's master reaches the slave's settings, so the program sees these
// modes.
void PtyTerminal::SetTermios(const termios& modes) { ::tcsetattr(master_, TCSANOW, &modes); }

termios PtyTerminal::CurrentTermios() const {
  termios now{};
  ::tcgetattr(master_, &now);
  return now;
}

std::string ProgramFile(std::string_view name) {
  const char* programs = std::getenv("QUILL_TEST_PROGRAMS");
  const std::filesystem::path directory = programs != nullptr
                                              ? std::filesystem::path(programs)
                                              : std::filesystem::path(QUILL_BINARY).parent_path();
  return (directory / name).string();
}

std::vector<std::string> ProgramCommand(std::vector<std::string> argv) {
  const char* emulator = std::getenv("QUILL_TEST_EMULATOR");
  // An empty variable counts as unset; otherwise {"prog", "1"} becomes {emulator, "prog", "1"}.
  if (emulator != nullptr && *emulator != '\0') argv.insert(argv.begin(), emulator);
  return argv;
}

std::string InstallProgram(const std::string& program_dir, std::string_view name) {
  const std::string target = program_dir + "/" + std::string(name);
  // Throws if the copy fails; a second install into the same directory replaces the first.
  std::filesystem::copy_file(ProgramFile(name), target,
                             std::filesystem::copy_options::overwrite_existing);
  if (::chmod(target.c_str(), 0755) != 0) {
    throw std::runtime_error("chmod " + target + ": " + std::strerror(errno));
  }
  return target;
}

std::string InstallBinary(const std::string& program_dir) {
  return InstallProgram(program_dir, "QUILLABY");
}

// Of the control characters only these four count; a different VERASE, for one, still compares
// equal.
bool SameTerminalModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] &&
         a.c_cc[VINTR] == b.c_cc[VINTR] && a.c_cc[VEOF] == b.c_cc[VEOF];
}

}  // namespace quill::testing
