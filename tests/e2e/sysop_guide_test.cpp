// The README's part for sysops followed as a sysop follows it, each line as it is written: the
// try-it steps, the telnet trial and the logrotate rule, with /opt/keld/ moved into a test
// directory. The guide is the repository's README.md, or QUILL_TEST_README (a release archive's:
// scripts/release follows its install lines itself and hands the program directory they fill in
// as QUILL_TEST_PROGRAMS, run under QUILL_TEST_EMULATOR for another machine).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "doorkit/sysop_log.h"
#include "e2e_support.h"

namespace quill::testing {
namespace {

constexpr const char* kShipped[] = {"QUILLABY", "make-sample-keld", "quill-records", "names.txt"};
constexpr const char* kExecutables[] = {"QUILLABY", "make-sample-keld", "quill-records"};
constexpr int kSlowMs = 30000;  // a step under qemu on a loaded machine

std::string GuideText() {
  const char* readme = std::getenv("QUILL_TEST_README");
  std::ifstream in(readme != nullptr ? std::string(readme) : QUILL_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the first code block (indented four blanks) after the line that holds `after`,
// without the indent and without a comment at a line's end.
std::vector<std::string> CodeBlockAfter(const std::string& guide, std::string_view after) {
  std::vector<std::string> lines;
  const size_t at = guide.find(after);
  if (at == std::string::npos) return lines;
  std::istringstream rest(guide.substr(guide.find('\n', at) + 1));
  for (std::string line; std::getline(rest, line);) {
    const bool code = line.starts_with("    ");
    if (!code && !lines.empty()) break;
    if (!code) continue;
    line = line.substr(4);
    if (const size_t comment = line.find(" #"); comment != std::string::npos) line.resize(comment);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A sysop's machine in a test directory: /opt/keld/ is root's, and the shipped executables run
// through the emulator where there is one.
class SysopMachine {
 public:
  SysopMachine() : root_(fixture_.Root() + "/machine") {
    std::filesystem::create_directories(Keld() + "/quillaby");
    for (const char* name : kShipped) InstallProgram(Keld() + "/quillaby", name);
  }
  std::string Keld() const { return root_ + "/opt/keld"; }
  std::string Moved(std::string line) const {
    line = Replaced(line, "/opt/keld", Keld());
    const char* emulator = std::getenv("QUILL_TEST_EMULATOR");
    if (emulator == nullptr || *emulator == '\0') return line;
    for (const char* name : kExecutables) {
      const std::string path = Keld() + "/quillaby/" + name;
      line = Replaced(line, path, std::string(emulator) + " " + path);
    }
    return line;
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  HostFixture fixture_;
  std::string root_;
};

std::vector<std::string> Shell(const std::string& line) { return {"/bin/bash", "-c", line}; }

// The setup screen: Enter takes the directory, a key after "Installed!", then Q.
void RegisterAtTheSetupScreen(PtyTerminal& term) {
  ASSERT_TRUE(term.WaitFor("Please enter your KELD path", kSlowMs)) << term.ScreenText();
  term.Send("\r");
  ASSERT_TRUE(term.WaitFor("<MORE>", kSlowMs)) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("(Q)uit CONFIG", kSlowMs)) << term.ScreenText();
  term.Send("q");
}

// Y at the entrance, a space, G in the square, a space.
void VisitTheSquareAndLeave(PtyTerminal& term) {
  ASSERT_TRUE(term.WaitFor("Shall you enter? [N]:", kSlowMs)) << term.ScreenText();
  term.Send("y");
  ASSERT_TRUE(term.WaitFor("<MORE>", kSlowMs)) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor("What do you wish to do? [G]:", kSlowMs)) << term.ScreenText();
  term.Send("g");
  ASSERT_TRUE(term.WaitFor("<MORE>", kSlowMs)) << term.ScreenText();
  term.Send(" ");
}

TEST(SysopGuide, TryItStepsAsWritten) {
  SysopMachine machine;
  const std::vector<std::string> steps =
      CodeBlockAfter(GuideText(), "### Try it before KELD is there");
  ASSERT_FALSE(steps.empty()) << "the guide has no try-it steps";
  std::string cwd = machine.Keld();
  bool registered = false, played = false, listed = false;
  for (const std::string& step : steps) {
    const std::string line = machine.Moved(step);
    SCOPED_TRACE(step);
    if (step.starts_with("cd ")) {
      cwd = line.substr(3);
      ASSERT_TRUE(std::filesystem::is_directory(cwd));
    } else if (step.ends_with("QUILLABY CONFIG")) {
      PtyTerminal term(Shell(line), cwd, 25, 160);
      RegisterAtTheSetupScreen(term);
      EXPECT_EQ(term.WaitExit(kSlowMs), 0) << term.ScreenText();
      EXPECT_NE(machine.Read(cwd + "/3rdparty.dat").find("/quillaby/QUILLABY * " + cwd + "/"),
                std::string::npos)
          << machine.Read(cwd + "/3rdparty.dat");
      registered = true;
    } else if (step.find("QUILLABY 1 ") != std::string::npos) {
      PtyTerminal term(Shell(line), cwd);
      VisitTheSquareAndLeave(term);
      EXPECT_EQ(term.WaitExit(kSlowMs), 0) << term.ScreenText();
      EXPECT_FALSE(std::filesystem::exists(cwd + "/ERROR.LOG"));
      played = true;
    } else {
      PipedProgram program(Shell(line), cwd);
      EXPECT_EQ(program.WaitExit(kSlowMs), 0) << program.Output() << program.Log();
      if (step.find("quill-records") != std::string::npos) {
        EXPECT_NE(program.Output().find("Gwendolyn"), std::string::npos) << program.Output();
        EXPECT_NE(program.Output().find("The files fit each other."), std::string::npos)
            << program.Output();
        listed = true;
      }
    }
  }
  EXPECT_TRUE(registered && played && listed)
      << "the steps register, play and list: " << registered << played << listed;
}

// A port of the loopback address that nothing listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// Whether a socket listens on the loopback address's port, as the kernel lists them.
bool Listening(int port) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X 00000000:0000 0A", port);
  std::ifstream tcp("/proc/net/tcp");
  for (std::string line; std::getline(tcp, line);) {
    if (line.find(wanted) != std::string::npos) return true;
  }
  return false;
}

TEST(SysopGuide, TelnetTrialAsWritten) {
  SysopMachine machine;
  const std::string guide = GuideText();
  const std::string sample = CodeBlockAfter(guide, "### Try it before KELD is there").at(0);
  const std::vector<std::string> steps =
      CodeBlockAfter(guide, "### Trying the module with a telnet client");
  ASSERT_EQ(steps.size(), 3u) << "the preparation, the listener and the client";
  ASSERT_TRUE(steps[1].starts_with("socat ")) << steps[1];
  ASSERT_TRUE(steps[2].starts_with("telnet ")) << steps[2];
  PipedProgram made(Shell(machine.Moved(sample)), machine.Keld());
  ASSERT_EQ(made.WaitExit(kSlowMs), 0) << made.Log();
  PipedProgram prepared(Shell(machine.Moved(steps[0])), machine.Keld());
  ASSERT_EQ(prepared.WaitExit(kSlowMs), 0) << prepared.Log();

  // The guide's port may be taken on a test machine: another, the same everywhere in the lines.
  const std::string port = std::to_string(FreePort());
  ASSERT_NE(steps[1].find("2323"), std::string::npos);
  PtyTerminal console(Shell(Replaced(machine.Moved(steps[1]), "2323", port)),
                      machine.Keld() + "/sample");
  const int64_t deadline = SteadyMs() + kSlowMs;
  while (!Listening(std::stoi(port)) && SteadyMs() < deadline) {
    ASSERT_FALSE(console.WaitFor("E ", 10)) << console.ScreenText();  // socat's error line
  }
  ASSERT_TRUE(Listening(std::stoi(port))) << console.ScreenText();

  PtyTerminal caller(Shell(Replaced(steps[2], "2323", port)), machine.Keld());
  ASSERT_TRUE(caller.WaitFor("Shall you enter? [N]:", kSlowMs)) << caller.ScreenText();
  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("<MORE>", kSlowMs)) << caller.ScreenText();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitFor("What do you wish to do? [G]:", kSlowMs)) << caller.ScreenText();
  // CHARSET UTF8: the restaurant's two CP437 letters as a UTF-8 terminal draws them.
  EXPECT_NE(caller.ScreenText().find("Miles \xE2\x88\xA9\xE2\x88\xA9"
                                     "cDonald"),
            std::string::npos)
      << caller.ScreenText();
  // socat's terminal is the sysop's console: the caller's screen with the status line below.
  EXPECT_TRUE(console.WaitUntil(
      [&] { return console.Row(24).find("Gwendolyn") != std::string::npos; }, kSlowMs))
      << console.ScreenText();
  caller.Send("g");
  ASSERT_TRUE(caller.WaitFor("<MORE>", kSlowMs)) << caller.ScreenText();
  caller.Send(" ");
  EXPECT_TRUE(caller.WaitFor("Connection closed by foreign host.", kSlowMs)) << caller.ScreenText();
  EXPECT_EQ(console.WaitExit(kSlowMs), 0) << console.ScreenText();
  caller.WaitExit(kSlowMs);
}

TEST(SysopGuide, LogrotateTakesTheRuleAndRotatesEveryLogTheModuleWrites) {
  SysopMachine machine;
  const std::vector<std::string> rule = CodeBlockAfter(GuideText(), "`/etc/logrotate.d/quillaby`:");
  ASSERT_FALSE(rule.empty()) << "the guide has no logrotate rule";
  std::string text;
  for (const std::string& line : rule) text += machine.Moved(line) + "\n";
  // The BBS's user is this test's.
  const std::string owner = " " + std::to_string(::getuid()) + " " + std::to_string(::getgid());
  text = Replaced(text, " bbs bbs", owner);
  const std::string config = machine.Keld() + "/quillaby.logrotate";
  std::ofstream(config) << text;
  ASSERT_EQ(::chmod(config.c_str(), 0644), 0);
  const char* names[] = {kSysopLogName, "ERROR.LOG", "error.log"};
  for (const char* name : names) std::ofstream(machine.Keld() + "/" + name) << "a line\n";

  // Forced, so that every log it takes says it would be rotated; -d changes nothing.
  PipedProgram logrotate(Shell("PATH=$PATH:/usr/sbin:/sbin exec logrotate -d -f -s '" +
                               machine.Keld() + "/state' '" + config + "'"),
                         machine.Keld());
  ASSERT_EQ(logrotate.WaitExit(kSlowMs), 0) << text << logrotate.Output() << logrotate.Log();
  const std::string said = logrotate.Output() + logrotate.Log();
  EXPECT_EQ(said.find("error:"), std::string::npos) << text << said;
  for (const char* name : names) {
    EXPECT_NE(said.find("rotating log " + machine.Keld() + "/" + name + ","), std::string::npos)
        << name << "\n"
        << text << said;
  }
}

}  // namespace
}  // namespace quill::testing
