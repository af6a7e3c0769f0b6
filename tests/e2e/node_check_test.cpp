// QUILLABY CHECK, as a sysop runs it on a sample KELD directory: a line for each first mistake
// with exit code 1, a good node with 0, and nothing written, locked or changed.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "e2e_support.h"
#include "setup/module_list.h"
#include "testing/traced_program.h"

namespace quill::testing {
namespace {

// The user a BBS runs its doors as, where the test may be another.
constexpr const char* kNobody = "65534";

// A sample KELD directory from make-sample-keld, registered in its module list, with the program
// beside it; the sample's own STDIO example for node 2.
struct SampleKeld {
  // Each step needs the one before it: the sample is made by a program that must first be
  // installed, and the module list can be rewritten only once the sample has created it. A failed
  // sample throws, because gtest's ASSERT macros return from their function and cannot be used in
  // a constructor.
  SampleKeld() {
    InstallProgram(host.ProgramDir(), "make-sample-keld");
    quillaby = InstallBinary(host.ProgramDir());
    PipedProgram sample({host.ProgramDir() + "/make-sample-keld", keld}, host.Root());
    if (sample.WaitExit() != 0) throw std::runtime_error("make-sample-keld: " + sample.Log());
    const std::string list = host.ReadFile("keld/3rdparty.dat");
    // The list is read back, given the module's entry and written out again, so the entries that
    // the sample made stay in it. The entry's command line carries the KELD path with its final
    // '/', as the good cases pass it.
    host.WriteFile("keld/3rdparty.dat",
                   FormatModuleList(*ListWithEntry(
                       ParseModuleList(list), EntryCommandLine(host.ProgramDir(), keld + "/"))));
    // Node 2 is node 1's caller on a STDIO line: its information file is a plain copy, so only the
    // control file differs between the two good nodes.
    host.WriteFile("keld/node2.dat", host.ReadFile("keld/node1-stdio.dat"));
    host.WriteFile("keld/info.2", host.ReadFile("keld/info.1"));
  }

  // The order of these members matters: they are initialised as declared, and keld asks host for
  // its path.
  HostFixture host;
  const std::string keld = host.Path("keld");
  std::string quillaby;
};

struct CheckRun {
  int ExitCode;
  std::string Output;
};

// Runs the check to its end and hands back its exit code and standard output. As another user it
// goes through setpriv, which replaces itself with the program, so the exit code is still the
// check's own. The current directory counts, for the check looks there for QUILLABY.LOG and
// ERROR.LOG.
CheckRun RunCheck(const SampleKeld& sample, const std::vector<std::string>& arguments,
                  const std::string& cwd, bool as_nobody) {
  std::vector<std::string> argv;
  if (as_nobody) {
    // The supplementary groups go too: a group kept from root could still open a file that the
    // changed uid and gid may not.
    argv = {"/usr/bin/setpriv", std::string("--reuid=") + kNobody,
            std::string("--regid=") + kNobody, "--clear-groups"};
  }
  argv.push_back(sample.quillaby);
  argv.push_back("CHECK");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  PipedProgram check(argv, cwd);
  const int exit_code = check.WaitExit();
  // Findings belong on standard output, so anything on standard error fails the test. The
  // expectation is not fatal, and the caller still gets the result to compare.
  EXPECT_EQ(check.Log(), "");
  return {exit_code, check.Output()};
}

// The lines that begin with kind, without their newlines. For "a\nproblem: x\n" the search starts
// at 0, then at 2, and stops at 13, the size; a last line without a newline is taken as well,
// since substr cuts an overlong count at the end.
std::vector<std::string> LinesOf(const std::string& output, std::string_view kind) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < output.size();) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    if (line.starts_with(kind)) lines.push_back(line);
    at = end == std::string::npos ? output.size() : end + 1;
  }
  return lines;
}

TEST(NodeCheckTest, EachFirstMistakeIsOneProblemLineAndAGoodNodeStarts) {
  // Changing to another user takes both root and setpriv; without either, the cases that need it
  // are skipped and the others still run.
  const bool root = ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
  struct Case {
    const char* Name;
    // Empty for a node left good, so it must be tested before it is called: calling an empty
    // std::function throws.
    std::function<void(SampleKeld&)> Spoil;
    // The arguments after CHECK and the current directory, from the sample's KELD path.
    std::function<std::vector<std::string>(const SampleKeld&)> Arguments;
    bool InKeld;          // else in the fixture's root
    bool AsNobody;        // another user than the files' owner, who may write what is left writable
    // Only the start of the line is compared, so a text may stop before a detail such as the
    // error's name. The marks <keld> and <program> stand for paths known only once the case's
    // fixture exists.
    const char* Problem;  // the line after "problem: ", from its start; nullptr: none
  };
  const auto node1 = [](const SampleKeld& s) {
    return std::vector<std::string>{"1", s.keld + "/"};
  };
  const Case cases[] = {
      {"a good LOCAL node", {}, node1, true, false, nullptr},
      {"a good STDIO node",
       {},
       [](const SampleKeld& s) {
         return std::vector<std::string>{"2", s.keld + "/"};
       },
       true,
       false,
       nullptr},
      {"a good node as the BBS's user", {}, node1, true, true, nullptr},
      {"a KELD path without its final '/'",
       {},
       [](const SampleKeld& s) {
         // The path is joined to file names as it stands, so without the '/' the information file
         // would be sought beside the directory and not in it.
         return std::vector<std::string>{"1", s.keld};
       },
       true,
       false,
       "the KELD path has no final '/': <keld>; a run would read <keld>info.1"},
      {"a KELD path that does not exist",
       {},
       [](const SampleKeld& s) {
         return std::vector<std::string>{"1", s.keld + "/sample/"};
       },
       false,
       false,
       "the KELD path does not exist: <keld>/sample/"},
      {"no node1.dat", [](SampleKeld& s) { s.host.Remove("keld/node1.dat"); }, node1, true, false,
       "the node control file <keld>/node1.dat cannot be read: No such file or directory"},
      {"a node control file the kit cannot take",
       [](SampleKeld& s) { s.host.WriteFile("keld/node1.dat", "LOCAL\r\nTELNET maybe\r\n"); },
       node1, true, false, "<keld>/node1.dat line 2: TELNET is ON or OFF, not \"maybe\""},
      {"no info.1", [](SampleKeld& s) { s.host.Remove("keld/info.1"); }, node1, true, false,
       "a run would end with run-time error 2: reading <keld>/info.1: No such file or directory"},
      {"a wrong DROPFILE path in STDIO",
       [](SampleKeld& s) {
         s.host.WriteFile("keld/node2.dat",
                          "STDIO\r\nDROPFILE " + s.keld + "/node2/DOOR32.SYS\r\n");
       },
       [](const SampleKeld& s) {
         return std::vector<std::string>{"2", s.keld + "/"};
       },
       true, false, "the drop file <keld>/node2/DOOR32.SYS: No such file or directory"},
      {"a caller's record that player.dat lacks",
       [](SampleKeld& s) {
         // Cuts the first line, one digit with its CR and LF, and puts another record number
         // there. Records count from 0, so in a file of 5 the last is 4 and 5 is the first that is
         // missing. A sample whose first line were longer would need another offset.
         s.host.WriteFile("keld/info.1", "5\r\n" + s.host.ReadFile("keld/info.1").substr(3));
       },
       node1, true, false, "<keld>/player.dat holds 5 records, not the caller's record 5"},
      {"no bank.dat", [](SampleKeld& s) { s.host.Remove("program/bank.dat"); }, node1, true, false,
       "bank.dat is not there: <program>/bank.dat"},
      {"a names.txt without its count",
       [](SampleKeld& s) { s.host.WriteFile("program/names.txt", "many\r\nPip\r\n"); }, node1, true,
       false,
       "a kid bought at Carl's would end the run with run-time error 106: <program>/names.txt: a "
       "number line holds \"many\""},
      {"the module not registered",
       [](SampleKeld& s) {
         s.host.WriteFile("keld/3rdparty.dat", "OTHER.EXE * /opt/keld/\r\nOther\r\n");
       },
       node1, true, false, "<keld>/3rdparty.dat does not name QUILLABY"},
      {"no lognow.txt", [](SampleKeld& s) { s.host.Remove("keld/lognow.txt"); }, node1, true, false,
       "KELD's daily news is not there: <keld>/lognow.txt"},
      {"an unwritable program directory",
       [](SampleKeld& s) { ::chmod(s.host.ProgramDir().c_str(), 0555); }, node1, true, true,
       "the program directory <program> cannot be written by uid 65534 (Permission denied): a run "
       "could not make bank.daX and bank.jnl there"},
      {"an unwritable KELD directory", [](SampleKeld& s) { ::chmod(s.keld.c_str(), 0555); }, node1,
       false, true,
       "KELD's directory <keld>/ cannot be written by uid 65534 (Permission denied): a run could "
       "not make player.daX there"},
      {"an unwritable QUILLABY.LOG",
       [](SampleKeld& s) {
         // Made here, after the case's files were opened to everyone, so the mode 0444 stays and
         // the file belongs to the test's user, not to the one who runs the check.
         s.host.WriteFile("keld/QUILLABY.LOG", "");
         ::chmod(s.host.Path("keld/QUILLABY.LOG").c_str(), 0444);
       },
       node1, true, true,
       "QUILLABY.LOG in the current directory <keld> cannot be written by uid 65534"},
      {"an ERROR.LOG that is a symbolic link",
       [](SampleKeld& s) { ::symlink("/etc/passwd", s.host.Path("keld/ERROR.LOG").c_str()); },
       node1, true, false,
       "ERROR.LOG in the current directory <keld> is a symbolic link, which a run never writes "
       "through: a run that fails would end with exit code 105"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.AsNobody && !root) {
      GTEST_LOG_(INFO) << c.Name << ": skipped, running as another user takes root and setpriv";
      continue;
    }
    // A fresh sample for every case that runs, so one case's damage cannot show up as a second
    // problem in the next.
    SampleKeld sample;
    // This has to come before Spoil, or it would undo the modes that a case takes away. The walk
    // does not visit the root itself and leaves the programs without their execute bits, hence the
    // two calls after it.
    if (c.AsNobody) {
      // Everything readable and writable for the BBS's user, unless the case takes it away.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(sample.host.Root())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
      }
      ::chmod(sample.host.Root().c_str(), 0777);
      ::chmod(sample.quillaby.c_str(), 0755);
    }
    if (c.Spoil) c.Spoil(sample);
    const std::string cwd = c.InKeld ? sample.keld : sample.host.Root();
    const CheckRun check = RunCheck(sample, c.Arguments(sample), cwd, c.AsNobody);
    const std::vector<std::string> problems = LinesOf(check.Output, "problem: ");
    if (c.Problem == nullptr) {
      EXPECT_EQ(check.ExitCode, 0) << check.Output;
      EXPECT_TRUE(problems.empty()) << check.Output;
      EXPECT_TRUE(check.Output.ends_with(" would start\n")) << check.Output;
      // Each check is a line of its own: what a start reads and what a run writes.
      for (const char* checked : {"node control file", "information file", "player.dat", "bank.dat",
                                  "bank.jnl", "names.txt", "3rdparty.dat", "the program directory",
                                  "KELD's directory", "lognow.txt", "QUILLABY.LOG", "ERROR.LOG"}) {
        EXPECT_NE(check.Output.find(checked), std::string::npos) << checked << "\n" << check.Output;
      }
    } else {
      std::string expected = c.Problem;
      for (const auto& [mark, path] : {std::pair<std::string, std::string>{"<keld>", sample.keld},
                                       {"<program>", sample.host.ProgramDir()}}) {
        // Searches from the start again after each replacement; it ends because the path put in
        // does not hold the mark. "<keld>info.1" becomes the directory's path with "info.1"
        // straight after it.
        for (size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark)) {
          expected.replace(at, mark.size(), path);
        }
      }
      EXPECT_EQ(check.ExitCode, 1) << check.Output;
      // Fatal, because the next line reads the first element. Exactly one line also shows that a
      // mistake does not set off further complaints.
      ASSERT_EQ(problems.size(), 1u) << check.Output;
      EXPECT_TRUE(problems[0].starts_with("problem: " + expected)) << problems[0];
      EXPECT_TRUE(check.Output.ends_with(" would not start: 1 problem\n")) << check.Output;
    }
    ::chmod(sample.host.ProgramDir().c_str(), 0755);
    ::chmod(sample.keld.c_str(), 0755);
  }
}

// What a file system holds under a directory, mtimes and ctimes included: what a check must
// leave as it found.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // lstat describes a symbolic link itself, so a link that was replaced or pointed elsewhere is
    // seen as a change of the link.
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    // The ctime cannot be set by a program, so a file changed and then given its old contents and
    // mtime still differs. The access time is left out, since reading may move it.
    std::string state =
        std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
        std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
    if (entry.is_regular_file()) {
      std::ifstream file(entry.path(), std::ios::binary);
      state += " " + std::string(std::istreambuf_iterator<char>(file), {});
    }
    // Keyed by path, so a file created or removed makes the maps differ even when the others are
    // the same.
    files[entry.path().string()] = state;
  }
  return files;
}

// The system calls that write, create, remove, lock or change a file, or say anything to the
// system log; a write only where it goes to no file under the root (standard output, or the
// sanitizer's pipe that probes memory).
bool Changes(pid_t pid, const SyscallEntry& call, const std::string& root) {
  static const std::set<uint64_t> kChanging = {
#define QUILL_CALL(name) SYS_##name,
#ifdef SYS_open
      QUILL_CALL(creat) QUILL_CALL(mkdir) QUILL_CALL(rmdir) QUILL_CALL(unlink) QUILL_CALL(rename)
          QUILL_CALL(link) QUILL_CALL(symlink) QUILL_CALL(chmod) QUILL_CALL(chown)
              QUILL_CALL(lchown) QUILL_CALL(utimes) QUILL_CALL(mknod)
#endif
                  QUILL_CALL(mkdirat) QUILL_CALL(unlinkat) QUILL_CALL(renameat2) QUILL_CALL(linkat)
                      QUILL_CALL(symlinkat) QUILL_CALL(truncate) QUILL_CALL(ftruncate)
                          QUILL_CALL(fallocate) QUILL_CALL(fchmod) QUILL_CALL(fchmodat)
                              QUILL_CALL(fchown) QUILL_CALL(fchownat) QUILL_CALL(utimensat)
                                  QUILL_CALL(flock) QUILL_CALL(mknodat) QUILL_CALL(fsync)
                                      QUILL_CALL(fdatasync) QUILL_CALL(sync) QUILL_CALL(syncfs)
                                          QUILL_CALL(socket) QUILL_CALL(pwrite64)
                                              QUILL_CALL(pwritev) QUILL_CALL(sendto)
                                                  QUILL_CALL(sendmsg)
#undef QUILL_CALL
  };
  // These count wherever they are aimed, inside the root or not.
  if (kChanging.contains(call.Number)) return true;
  // O_RDONLY has no bit of its own, so a plain read passes with flags such as O_CLOEXEC beside it,
  // while O_RDWR | O_CLOEXEC leaves O_RDWR and counts.
  constexpr uint64_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
#ifdef SYS_open
  if (call.Number == SYS_open) return (call.Args[1] & kWriting) != 0;
#endif
  // openat takes a directory descriptor first, which moves the flags one argument further than in
  // open.
  if (call.Number == SYS_openat) return (call.Args[2] & kWriting) != 0;
  if (call.Number == SYS_write || call.Number == SYS_writev) {
    return PathOfDescriptor(pid, static_cast<int64_t>(call.Args[0])).starts_with(root);
  }
  if (call.Number == SYS_fcntl) {
    const uint64_t command = call.Args[1];
    // Only the commands that set a lock count, waiting or not; F_GETLK and F_OFD_GETLK ask about
    // one and take nothing.
    return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
           command == F_OFD_SETLKW;
  }
  return false;
}

// A caller in the market now, on any node: their record's hold is said as a note; the files
// are as a start needs them, so no problem. Another player's hold says nothing of the caller.
TEST(NodeCheckTest, ACallerInTheMarketNowIsANote) {
  SampleKeld sample;
  const std::string held_note = "note: the caller's record is held by a run now";
  // What a check says while another run holds record index (the caller's is 0), or none.
  const auto check_while_held = [&](int index) {
    // The lock belongs to this open file description and not to the process. O_CLOEXEC keeps the
    // check from inheriting it, so the close below is what ends the hold.
    const int other_run = ::open((sample.keld + "/player.dat").c_str(), O_RDWR | O_CLOEXEC);
    // The zeros matter: l_whence 0 is SEEK_SET, and the F_OFD commands demand an l_pid of 0.
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_start = index * static_cast<off_t>(kPlayerRecordSize);
    record.l_len = kPlayerRecordSize;
    // An index of -1 stops at the first condition, so its negative start never reaches fcntl.
    // F_OFD_SETLK does not wait: a lock that cannot be had fails the expectation at once.
    EXPECT_TRUE(index < 0 || ::fcntl(other_run, F_OFD_SETLK, &record) == 0);
    const CheckRun check = RunCheck(sample, {"1", sample.keld + "/"}, sample.keld, false);
    ::close(other_run);
    return check;
  };
  const CheckRun held = check_while_held(0);
  EXPECT_EQ(held.ExitCode, 0) << held.Output;
  EXPECT_NE(held.Output.find(held_note), std::string::npos) << held.Output;
  // With -1 the file is open but unlocked; with 1 the lock covers the record right behind the
  // caller's. A check that asked about the whole file would pass the first and fail the second.
  for (const int index : {-1, 1}) {
    const CheckRun check = check_while_held(index);
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    EXPECT_EQ(check.Output.find(held_note), std::string::npos) << index << "\n" << check.Output;
  }
}

TEST(NodeCheckTest, ACheckWritesLocksAndChangesNothing) {
  SampleKeld sample;
  // Everything a run could touch: the log and the journal there already, a lock file left.
  sample.host.WriteFile("keld/QUILLABY.LOG", "2026-12-22 12:06:34 node 1: an earlier note\n");
  sample.host.WriteFile("keld/ERROR.LOG", "an earlier entry\r\n");
  sample.host.WriteFile("program/bank.jnl", std::string(512, '\0'));
  sample.host.WriteFile("keld/player.daX", "");
  // One second past the epoch, so a write during a check moves the mtime visibly, however soon it
  // follows the set-up.
  const timespec long_ago[2] = {{1, 0}, {1, 0}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sample.host.Root())) {
    ::utimensat(AT_FDCWD, entry.path().c_str(), long_ago, AT_SYMLINK_NOFOLLOW);
  }
  // Taken after the times are set, because setting them moves the ctime, which the snapshot holds.
  const std::map<std::string, std::string> before = Snapshot(sample.host.Root());
  HostFixture outside;  // the check's output goes where the snapshot does not look
  outside.WriteFile("input", "");
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
  } runs[] = {
      {"a good node", {"1", sample.keld + "/"}, 0},
      {"a node whose files are missing", {"7", sample.keld + "/"}, 1},
      {"a KELD path without its final '/'", {"1", sample.keld}, 1},
  };
  // The runs share one sample and nothing is reset between them, as each must leave it just as it
  // was before the first.
  for (const auto& run : runs) {
    std::vector<std::string> argv = {sample.quillaby, "CHECK"};
    argv.insert(argv.end(), run.Arguments.begin(), run.Arguments.end());
    std::vector<std::string> changing;
    // Two witnesses work together: the trace sees what leaves no mark on the files, such as a lock
    // taken and released, and the snapshot sees changes made by a call that the set does not list.
    // The calls are let through, so their effects are real.
    const TracedEnd end =
        RunTraced({argv, sample.keld, outside.Path("input"), outside.Path("output")},
                  [&](pid_t pid, const SyscallEntry& call) {
                    // With the final '/' a directory whose name merely begins like the root's is
                    // not taken for it.
                    if (Changes(pid, call, sample.host.Root() + "/")) {
                      changing.push_back(std::to_string(call.Number));
                    }
                    return TraceAction::kGo;
                  });
    EXPECT_EQ(end.ExitCode, run.ExitCode) << run.Name << "\n" << outside.ReadFile("output");
    EXPECT_TRUE(changing.empty()) << run.Name << ": system calls "
                                  << ::testing::PrintToString(changing);
    // The lock file left behind is reported even when the run finds a problem, which shows that
    // the check looked at it; the snapshot then shows that it was left in place.
    EXPECT_NE(outside.ReadFile("output").find("note: " + sample.keld + "/player.daX is there"),
              std::string::npos)
        << run.Name << "\n"
        << outside.ReadFile("output");
    EXPECT_EQ(Snapshot(sample.host.Root()), before) << run.Name;
  }
}

}  // namespace
}  // namespace quill::testing
