/*
 * Tries what a start of one node would need, without starting it, and gathers the findings as
 * lines of text with a verdict at the end. CheckNode makes one Checks and passes it through the
 * check functions. The early ones fill in the run's directories and the caller's record number,
 * which the later ones read, so their order matters. Where a directory is not usable, the checks
 * that depend on it are skipped and the rest still go on. Steps borrowed from a real run go
 * through RunTimeError, which turns the end of the program into text for the report.
 */
#include "startup/node_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "base/bounded_file.h"
#include "base/clock.h"
#include "base/env.h"
#include "base/file_case.h"
#include "base/program_dir.h"
#include "base/program_end.h"
#include "doorkit/control_file.h"
#include "doorkit/drop_file.h"
#include "doorkit/shown_text.h"
#include "doorkit/sysop_log.h"
#include "doorkit/terminal_stream.h"
#include "hostfiles/bank_record.h"
#include "hostfiles/host_paths.h"
#include "hostfiles/lock_files.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_hold.h"
#include "hostfiles/record_journal.h"
#include "hostfiles/run.h"
#include "market/kid_names.h"
#include "setup/module_list.h"

namespace quill {
namespace {

// The checks run on the files a run would use, with no console.
struct Checks {
  // The members are built in the order they are declared below, not in the order of this list:
  // time before env, and env before run, since each is passed to the next one's constructor.
  Checks(FileSystem& files, const NodeCheckPlace& where)
      : env(time, files), run(env), place(where) {
    run.NodeNumber = place.Node;
    // A run-time error's note is kept for the line of the check that raised it.
    env.Notes.Write = [this](std::string_view text) { last_note = text; };
  }
  // The note writer set in the constructor holds this object's address, so a copy's notes would
  // land in the original's last_note.
  Checks(const Checks&) = delete;
  Checks& operator=(const Checks&) = delete;

  // Adds one finding to the report: kind "ok" and text "x" give the line "ok: x".
  void Line(std::string_view kind, std::string_view text) {
    // Paths and names come from outside: the sysop's terminal gets only their shown text.
    report.Lines.append(kind).append(": ");
    for (char c : ShownText(text, Charset::kUtf8)) {
      // The cast matters where char is signed: a byte of 128 or more would otherwise arrive as a
      // negative number.
      report.Lines += Cp437ToUtf8(static_cast<unsigned char>(c));
    }
    report.Lines += '\n';
  }
  void Ok(std::string_view text) { Line("ok", text); }
  void Note(std::string_view text) { Line("note", text); }
  // The count kept here decides the verdict in CheckNode; ok and note lines leave it alone.
  void Problem(std::string_view text) {
    ++report.Problems;
    Line("problem", text);
  }
  // "uid 1000 (Permission denied)": who may not, and the system's reason.
  std::string Refusal(int error) const {
    return "uid " + std::to_string(place.Uid) + " (" + std::strerror(error) + ")";
  }
  // For the wording of messages alone: node "1" gives "info.1". The path that is opened comes from
  // NodeInfoPath.
  std::string InfoName() const { return "info." + place.Node; }

  SystemClock time;
  Env env;
  Run run;
  // A reference, so the caller's NodeCheckPlace must outlive this object.
  const NodeCheckPlace& place;
  NodeCheckReport report;
  // Holds the latest note; a new one replaces it. RunTimeError clears it before a step and reads
  // it after.
  std::string last_note;
};

// 0 where the permission is there, else the system's reason.
int AccessError(Checks& c, const std::string& path, int mode) {
  // errno is taken right after the failed call and returned as a value, so the callers can build
  // their messages without losing it.
  return c.env.Files.Access(path, mode) == 0 ? 0 : errno;
}

// What a step of a run that may end it through the run-time error path says where it does: "run-
// time error N: <the cause>"; nothing where it goes through.
std::optional<std::string> RunTimeError(Checks& c, const std::function<void()>& step) {
  // Without this, a step that ended without writing a note would be reported with the cause of an
  // earlier one.
  c.last_note.clear();
  // ProgramEnd is the one exception caught; anything else a step throws passes through to
  // CheckNode's caller.
  try {
    step();
    return std::nullopt;
  } catch (const ProgramEnd& end) {
    // The note is "Run-time error N at SSSS:OOOO: <cause>"; the location means nothing here.
    const std::string& note = c.last_note;
    // The colon inside SSSS:OOOO has no space after it, so the first ": " is the one before the
    // cause. The text from there on is kept with its colon: exit code 2 and a cause "x" give
    // "run-time error 2: x". A note without ": " leaves the number alone.
    const size_t cause = note.find(": ");
    return "run-time error " + std::to_string(end.ExitCode) +
           (cause == std::string::npos ? "" : note.substr(cause));
  }
}

// A data file's lock file where one is there now.
void NoteLockFile(Checks& c, const std::string& data_path) {
  // This looks for the lock file and does not take it. What it finds is a note, because a run can
  // wait for the lock or take it over, so it does not count against the verdict.
  const std::string lock = LockFilePath(data_path);
  if (!FileExists(c.env, lock)) return;
  c.Note(lock +
         " is there: a run holds the file now, or a killed one left it (the next run "
         "takes it over after 450 ms)");
}

// Sets the run's ProgramDir, from which the bank, journal and names checks form their paths; on
// false CheckNode leaves those out.
bool CheckProgramDirectory(Checks& c) {
  if (!c.place.ProgramDir) {
    c.Problem(std::string("the program's directory cannot be found (") + kNoProgramDirectory +
              "): start QUILLABY by its full path, as KELD does");
    return false;
  }
  c.run.ProgramDir = *c.place.ProgramDir;
  c.Ok("the program directory " + c.run.ProgramDir);
  return true;
}

// False where KELD's files cannot be looked for.
bool CheckKeldPath(Checks& c) {
  std::string dir = c.place.HostDir;
  const bool slash_added = !dir.empty() && dir.back() != '/';
  if (slash_added) {
    // Counted as a problem, yet the checks go on with the '/' added, so one call also shows what
    // else is wrong. "/bbs/keld" for node 1 would make a run look for "/bbs/keldinfo.1".
    c.Problem("the KELD path has no final '/': " + dir + "; a run would read " + dir + "info." +
              c.place.Node + ": give it as " + dir + "/");
    dir += '/';
  }
  // The KELD checks that follow build their paths from this value, with its final '/' or empty for
  // the current directory.
  c.run.HostDir = dir;
  const std::string shown = dir.empty() ? c.place.CurrentDir : dir;
  struct stat info {};
  // An empty path names nothing to the system and would fail with ENOENT, so the current directory
  // is asked for as ".".
  if (c.env.Files.Stat(dir.empty() ? "." : dir, &info) != 0) {
    // Kept at once, since building the message may change errno.
    const int error = errno;
    c.Problem(error == ENOENT
                  ? "the KELD path does not exist: " + shown +
                        ": give KELD's own directory, where player.dat is, ending in '/'"
                  : "the KELD path cannot be reached: " + shown + ": " + std::strerror(error) +
                        ": give KELD's own directory, which the BBS's user may enter");
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    c.Problem("the KELD path is no directory: " + shown +
              ": give KELD's own directory, where "
              "player.dat is, ending in '/'");
    return false;
  }
  if (dir.empty()) {
    c.Ok("the KELD path: none given, so the current directory " + shown);
  } else if (slash_added) {
    c.Ok("the KELD path as " + shown + ", with the '/' it needs: the checks below take it so");
  } else {
    c.Ok("the KELD path " + shown);
  }
  return true;
}

// Used before and after the drop file is applied. With no mode set, a named drop file has yet to
// decide it; with no drop file either, the line is local.
std::string ModeText(const KitSettings& settings) {
  if (!settings.Mode) return settings.DropFile.empty() ? "LOCAL" : "the mode the drop file tells";
  switch (*settings.Mode) {
    case LineMode::kLocal:
      return "LOCAL";
    case LineMode::kStdio:
      return "STDIO";
    case LineMode::kSocket:
      break;
  }
  return "SOCKET " + std::to_string(settings.SocketFd);
}

// Gives the settings for CheckDropFile, or nothing when the file cannot be read or parsed.
// CheckNode then skips the drop file but still goes on to the node information.
std::optional<KitSettings> CheckControlFile(Checks& c) {
  std::string path = NodeControlName(c.run);
  std::string content;
  // The path is passed by pointer, so the messages below name the file as the read left it.
  if (const int failure = ReadBoundedFileAnyCase(c.env.Files, &path, kControlFileBound, &content)) {
    c.Problem("the node control file " + path +
              " cannot be read: " + FileReadFailureText(failure, kControlFileBound) +
              ": a run would end at once with a blank screen; write node" + c.place.Node +
              ".dat in KELD's directory, one KEYWORD value a line");
    return std::nullopt;
  }
  std::string error;
  std::vector<std::string> warnings;
  std::optional<KitSettings> settings = ParseControlFile(content, &error, &warnings);
  if (!settings) {
    c.Problem(path + " " + error + ": a run would end at once with a blank screen; correct it");
    return std::nullopt;
  }
  // Warnings come with a file that parsed, so they are notes and leave the verdict as it is.
  for (const std::string& warning : warnings) c.Note(path + " " + warning);
  c.Ok("the node control file " + path + ": " + ModeText(*settings) +
       (settings->DropFile.empty() ? "" : ", the drop file " + settings->DropFile));
  return settings;
}

// The drop file the node control file names, and what it makes of the caller's line.
void CheckDropFile(Checks& c, KitSettings settings) {
  // The settings came in by value: ApplyDropFile changes this copy, and the second ModeText shows
  // the mode that results.
  if (!settings.DropFile.empty()) {
    std::string error;
    const std::optional<DropFileInfo> drop_file =
        ReadDropFile(c.env.Files, settings.DropFile, &error);
    if (!drop_file) {
      c.Problem("the drop file " + error +
                ": a run would end at once with a blank screen; the BBS writes it for each "
                "caller: set DROPFILE to the path its door entry writes it to");
      return;
    }
    ApplyDropFile(*drop_file, settings);
    c.Ok("the drop file " + ResolveFileCase(c.env.Files, settings.DropFile) + ": the caller " +
         drop_file->Alias + ", " + ModeText(settings));
  }
  // Asked after the drop file is applied, so a socket mode that comes from there is noted too. An
  // unset mode compares unequal and gives no note.
  if (settings.Mode == LineMode::kSocket) {
    c.Note("the caller's socket, descriptor " + std::to_string(settings.SocketFd) +
           ", is the BBS's to hand over at each call: not checked here");
  }
}

// False where the caller's record is not known.
bool CheckNodeInfo(Checks& c) {
  // Reading with the run's own code also leaves the caller's name and PlayerIndex in c.run, where
  // the player and bank checks use the index.
  if (const auto error = RunTimeError(c, [&] { ReadNodeInfo(c.run); })) {
    c.Problem("a run would end with " + *error + ": KELD writes " + c.InfoName() +
              " for the caller on node " + c.place.Node +
              " before it starts the module; check the node number and the KELD path");
    return false;
  }
  c.Ok("the node information file " + NodeInfoPath(c.run) + ": the caller " + c.run.DisplayName +
       ", player record " + std::to_string(c.run.PlayerIndex));
  return true;
}

// A record file that a run reads and writes: there, readable and writable, and how many records
// of record_size it holds; nothing where one of these fails.
std::optional<uint64_t> CheckRecordFile(Checks& c, const std::string& path, std::string_view name,
                                        size_t record_size, std::string_view remedy) {
  struct stat info {};
  if (!FileExists(c.env, path) || c.env.Files.Stat(path, &info) != 0) {
    c.Problem(std::string(name) + " is not there: " + path +
              ": a run would end at once, naming it in error.log; " + std::string(remedy));
    return std::nullopt;
  }
  // Both permissions are asked for in one call, so a file that can be read but not written fails
  // here as well.
  if (const int error = AccessError(c, path, R_OK | W_OK)) {
    c.Problem(path + " cannot be read and written by " + c.Refusal(error) +
              ": a run would end with run-time error 5; hand it to the BBS's user (chown)");
    return std::nullopt;
  }
  // Whole division leaves out a partial record at the end: with records of 236 bytes, a file of
  // 500 bytes counts as 2. An empty file gives 0, which is not the same as nothing.
  return static_cast<uint64_t>(info.st_size) / record_size;
}

// While the caller is unknown, PlayerIndex means nothing, so the range and hold checks are skipped
// and just the file itself is judged.
void CheckPlayerFile(Checks& c, bool caller_known) {
  const std::string path = PlayerFilePath(c.run);
  const std::optional<uint64_t> records =
      CheckRecordFile(c, path, "player.dat", kPlayerRecordSize,
                      "give the KELD path of the directory that holds KELD's player.dat");
  if (!records) return;
  const std::string held = std::to_string(*records) + " records";
  // Records count from 0: with 20 records, index 19 is the last that fits and index 20 is a
  // problem.
  if (caller_known && c.run.PlayerIndex >= *records) {
    c.Problem(path + " holds " + held + ", not the caller's record " +
              std::to_string(c.run.PlayerIndex) + " that " + c.InfoName() +
              " names: a run would end with run-time error 100; KELD writes both, so check "
              "that they are the same game's");
  } else {
    c.Ok(path + ": " + held + (caller_known ? ", the caller's among them" : "") +
         ", readable and writable");
    // Asks about one record, starting at the caller's, so the answer is element 0. It is reached
    // only when the index lies within the file.
    if (caller_known && HeldRecords(c.env.Files, path, c.run.PlayerIndex, 1)[0]) {
      c.Note(
          "the caller's record is held by a run now: the caller is in the market, and a run "
          "of this node for them would be turned away until it ends");
    }
  }
  NoteLockFile(c, path);
}

// Unlike player.dat, a bank file too short for the caller is no problem: the record comes with the
// first deposit, so an empty file passes.
void CheckBankFile(Checks& c, bool caller_known) {
  const std::string path = BankFilePath(c.run);
  const std::optional<uint64_t> records = CheckRecordFile(
      c, path, "bank.dat", kBankRecordSize,
      "QUILLABY CONFIG makes an empty one (or touch it), then hand it to the BBS's user");
  if (!records) return;
  std::string held;
  if (caller_known) {
    held = c.run.PlayerIndex < *records ? ", the caller's record among them"
                                        : ", none yet of the caller (their first deposit makes it)";
  }
  c.Ok(path + ": " + std::to_string(*records) + " records" + held + ", readable and writable");
  NoteLockFile(c, path);
}

void CheckJournal(Checks& c) {
  const std::string path = JournalFilePath(c.run.ProgramDir);
  // A missing journal is fine by itself; whether the directory lets a save make it is asked later
  // by CheckWritableDirectory.
  if (c.env.Files.Access(path, F_OK) != 0) {
    c.Ok(path + " is not there yet: a save at the bank makes it in the program directory");
  } else if (const int error = AccessError(c, path, R_OK | W_OK)) {
    c.Problem(path + " cannot be read and written by " + c.Refusal(error) +
              ": a run would end with run-time error 5; hand it to the BBS's user (chown)");
  } else {
    c.Ok(path + ": readable and writable");
  }
}

// Draws a name as a purchase would and throws it away; what counts is that the draw gets through.
void CheckNames(Checks& c) {
  if (const auto error = RunTimeError(c, [&] { DrawKidName(c.run); })) {
    c.Problem("a kid bought at Carl's would end the run with " + *error +
              ": the install puts names.txt beside QUILLABY");
    return;
  }
  c.Ok(NamesFilePath(c.run) + ": the kid names");
}

// Existence is looked at first so that a missing list gets advice of its own instead of a run-time
// error's text.
void CheckRegistration(Checks& c) {
  const std::string path = ModuleListPath(c.env.Files, c.run.HostDir);
  if (!FileExists(c.env, path)) {
    c.Problem("KELD's module list is not there: " + path +
              ": KELD would not offer the market; check the KELD path");
    return;
  }
  // Declared outside the step because RunTimeError hands back the error text alone; the step fills
  // it by reference.
  ModuleList lines;
  if (const auto error = RunTimeError(c, [&] { lines = ReadModuleList(c.run.Files, path); })) {
    c.Problem("KELD's module list cannot be read: " + *error);
    return;
  }
  const std::optional<size_t> entry = FindEntry(lines);
  if (!entry) {
    c.Problem(path +
              " does not name QUILLABY: KELD would not offer the market; run QUILLABY "
              "CONFIG in KELD's directory");
    return;
  }
  // The registered command line is quoted in full so the sysop can see which program and directory
  // KELD will start.
  c.Ok(path + " starts the module as: " + lines[*entry]);
}

// A directory where a run makes a lock file, and later files.
void CheckWritableDirectory(Checks& c, std::string_view what, const std::string& dir,
                            std::string_view made_there) {
  const std::string shown = dir.empty() ? c.place.CurrentDir : dir;
  // Making a file in a directory takes both write and search permission on it, so W_OK alone would
  // not be enough.
  if (const int error = AccessError(c, dir.empty() ? "." : dir, W_OK | X_OK)) {
    c.Problem(std::string(what) + " " + shown + " cannot be written by " + c.Refusal(error) +
              ": a run could not make " + std::string(made_there) +
              " there (run-time error 5); hand it to the BBS's user (chown -R)");
    return;
  }
  c.Ok(std::string(what) + " " + shown + ": writable for " + std::string(made_there));
}

// Asks for write permission alone, and for a file that already exists: a missing one is a problem
// here, not something a run makes.
void CheckNews(Checks& c) {
  const std::string path = NewsFilePath(c.run);
  if (!FileExists(c.env, path)) {
    c.Problem("KELD's daily news is not there: " + path +
              ": a kid bought at Carl's would end the run with run-time error 2; KELD writes it "
              "(an empty file will do), then hand it to the BBS's user");
  } else if (const int error = AccessError(c, path, W_OK)) {
    c.Problem(path + " cannot be written by " + c.Refusal(error) +
              ": a kid bought at Carl's would end the run with run-time error 5; hand it to the "
              "BBS's user (chown)");
  } else {
    c.Ok(path + ": writable");
  }
}

// A log a run writes in the directory it runs in: writable where it is there, else creatable.
void CheckLog(Checks& c, const std::string& name, std::string_view unwritten) {
  const std::string shown = name + " in the current directory " + c.place.CurrentDir;
  struct stat info {};
  // The link must be looked for first, with a call that does not follow it. Access follows links,
  // so a link to a writable file would pass as writable, and one to nowhere would look like a log
  // still to be made.
  if (c.env.Files.LinkStat(name, &info) == 0 && S_ISLNK(info.st_mode)) {
    c.Problem(shown + " is a symbolic link, which a run never writes through: " +
              std::string(unwritten) + "; put the log itself there");
  } else if (c.env.Files.Access(name, F_OK) == 0) {
    if (const int error = AccessError(c, name, W_OK)) {
      c.Problem(shown + " cannot be written by " + c.Refusal(error) + ": " +
                std::string(unwritten) + "; hand it to the BBS's user (chown)");
    } else {
      c.Ok(shown + ": writable");
    }
  } else if (const int error = AccessError(c, ".", W_OK | X_OK)) {
    c.Problem(shown + " cannot be made by " + c.Refusal(error) + ": " + std::string(unwritten) +
              "; run KELD, and this check, in a directory the BBS's user may write");
  } else {
    c.Ok(shown + " is not there yet: a run may make it");
  }
}

// The logs are the current directory's: telling the sysop where KELD's own would be.
void NoteLogDirectory(Checks& c) {
  struct stat here {
  }, keld{};
  FileSystem& files = c.env.Files;
  // Device and inode together identify a directory, so two spellings of the same one, for instance
  // through a symbolic link, give no note. Nor does a directory that cannot be looked up.
  if (c.run.HostDir.empty() || files.Stat(".", &here) != 0 ||
      files.Stat(c.run.HostDir, &keld) != 0 ||
      (here.st_dev == keld.st_dev && here.st_ino == keld.st_ino)) {
    return;
  }
  c.Note(
      "a run writes its logs in the directory it runs in, and KELD runs it in its own: run "
      "this check in " +
      c.run.HostDir + " to test them there");
}

}  // namespace

// The directories come first, then the caller's record number, then the record files that are
// measured against it. Moving CheckNodeInfo after CheckPlayerFile or CheckBankFile would leave
// them without the caller.
NodeCheckReport CheckNode(FileSystem& files, const NodeCheckPlace& place) {
  Checks c(files, place);
  // What a start reads, in its order.
  const bool program_known = CheckProgramDirectory(c);
  const bool keld_known = CheckKeldPath(c);
  // Stays false when KELD's directory is unusable, so the bank file is still checked, without
  // saying anything of the caller.
  bool caller_known = false;
  if (keld_known) {
    if (const std::optional<KitSettings> settings = CheckControlFile(c))
      CheckDropFile(c, *settings);
    caller_known = CheckNodeInfo(c);
    CheckPlayerFile(c, caller_known);
  }
  if (program_known) {
    CheckBankFile(c, caller_known);
    CheckJournal(c);
    CheckNames(c);
  }
  if (keld_known) CheckRegistration(c);
  // What a run writes.
  if (program_known) {
    CheckWritableDirectory(c, "the program directory", c.run.ProgramDir, "bank.daX and bank.jnl");
  }
  if (keld_known) {
    CheckWritableDirectory(c, "KELD's directory", c.run.HostDir, "player.daX");
    CheckNews(c);
  }
  // The log checks run whatever was found above, since they look in the current directory and need
  // neither of the other two.
  CheckLog(c, kSysopLogName, "a run's notes would go to the system log only");
  CheckLog(c, ResolveFileCase(files, "ERROR.LOG"), "a run that fails would end with exit code 105");
  if (keld_known) NoteLogDirectory(c);
  // The verdict is added directly, without a kind in front: no problems gives "a run of node 1
  // would start", two give "a run of node 1 would not start: 2 problems".
  c.report.Lines +=
      "a run of node " + place.Node +
      (c.report.Problems == 0 ? " would start\n"
                              : " would not start: " + std::to_string(c.report.Problems) +
                                    (c.report.Problems == 1 ? " problem\n" : " problems\n"));
  // A member of a local object is not moved on return by itself; without std::move the report
  // would be copied.
  return std::move(c.report);
}

}  // namespace quill
