/*
 * Turns the way a program ends into an entry in ERROR.LOG and a matching one on the local console.
 * WriteErrorLog takes one of three paths: a fault location gives a run-time error entry, a nonzero
 * exit code without one gives a shorter termination entry, and a plain zero leaves log and console
 * alone. Either entry opens the log first and holds the descriptor until the text is ready; one
 * helper then writes, checks and closes it. A log that cannot be opened or fully written becomes a
 * run-time error of its own.
 */
#include "errorlog/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/dos_error.h"
#include "base/env.h"
#include "base/file_case.h"
#include "base/program_end.h"
#include "doorkit/local_console.h"

namespace quill {
namespace {

constexpr int kOpenAttempts = 15;
constexpr int kTerminationPauseMs = 1000;

// Null for a code with no text here; ErrorDescription then prints the number, so 107 gives "I/O
// ERROR      :107".
const char* ErrorText(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 6:
      return "Bad file handle";
    case 12:
      return "Bad file access code";
    case 15:
      return "Bad drive number";
    case 16:
      return "Can't remove current dir";
    case 17:
      return "Can't rename across drives";
    case 100:
      return "Disk read error, read past eof on Typed File";
    case 101:
      return "Disk write error";
    case 102:
      return "File not assigned";
    case 103:
      return "File not open";
    case 104:
      return "File not open for input";
    case 105:
      return "File not open for output";
    case 106:
      return "Bad numeric format";
    case 150:
      return "Disk is write-protected";
    case 151:
      return "Unknown diskette unit";
    case 152:
      return "Drive not ready";
    case 153:
      return "Unknown command";
    case 154:
      return "CRC error in data";
    case 155:
      return "Bad drive request structure length";
    case 156:
      return "Disk seek error";
    case 157:
      return "Unknown diskette type";
    case 158:
      return "Sector not found";
    case 159:
      return "Printer out of paper";
    case 160:
      return "Device write fault";
    case 161:
      return "Device read fault";
    case 162:
      return "Hardware failure";
    case 200:
      return "Division by zero";
    case 201:
      return "Range check";
    case 202:
      return "Stack overflow";
    case 203:
      return "Heap overflow (Not enough memory to run)";
    case 204:
      return "Bad pointer operation";
    case 205:
      return "Floating point overflow";
    case 206:
      return "Floating point underflow";
    case 207:
      return "Bad floating point operation";
    default:
      return nullptr;
  }
}

// The ranges also cover codes that ErrorText lacks; 0, negative codes and those from 250 up are
// unknown. Each prefix is padded to 16 characters, so the descriptions line up.
const char* ClassPrefix(int code) {
  if (code >= 1 && code <= 99) return "DOS ERROR      :";
  if (code >= 100 && code <= 149) return "I/O ERROR      :";
  if (code >= 150 && code <= 199) return "CRITICAL ERROR :";
  if (code >= 200 && code <= 249) return "FATAL ERROR    :";
  return "UNKNOWN ERROR  :";
}

// Month, day and year, as on every "Date : " line.
std::string DateLine() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[64];
  // tm_mon counts from 0 and tm_year from 1900: month 11, day 5 and year 126 print as "Date :
  // 12-05-2026".
  std::snprintf(date, sizeof date, "Date : %02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return date;
}

// ERROR.LOG of any case in the current directory, opened for appending, else created; never
// through a symbolic link, which is a log that cannot be opened.
int OpenLog(Env& env) {
  const std::string path = ResolveFileCase(env.Files, "ERROR.LOG");
  // Tries again at once whatever the error was, so a lasting failure costs 15 opens before the -1.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Non-blocking: a FIFO by that name would hold the program's end until somebody reads it.
    const int fd = env.Files.Open(
        path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
  }
  return -1;
}

// Kept out of line because __builtin_return_address(0) must name the place in WriteErrorLog that
// called; inlined, it would give the return address of the function around it. Takes over an open
// fd and closes it before raising a write error.
[[gnu::noinline]] void AppendToLog(Env& env, int fd, const std::string& text) {
  if (fd < 0) {
    RaiseRunTimeError(env, kFileNotOpenForOutput, __builtin_return_address(0),
                      "ERROR.LOG in the current directory could not be opened");
  }
  const ssize_t n = env.Files.Write(fd, text.data(), text.size());
  // Saved before Close, which may change errno.
  const int error = errno;
  const bool closed = env.Files.Close(fd) == 0;
  // Tested before the cast below, where -1 as a size_t would pass for a short write.
  if (n < 0) {
    RaiseRunTimeError(env, DosErrorFromErrno(error), __builtin_return_address(0),
                      "writing ERROR.LOG: " + std::string(std::strerror(error)));
  }
  // A failed close counts too, since it can report a write error that came late.
  if (static_cast<size_t>(n) != text.size() || !closed) {
    RaiseRunTimeError(env, kDiskWriteError, __builtin_return_address(0),
                      "writing ERROR.LOG: the disk took only part of it");
  }
}

void ShowOnConsole(Console& console, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) ConsoleWriteLine(console, line);
  ConsoleFlush(console);
}

}  // namespace

std::string HexWord(uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string word(4, '0');
  // Fills from the right, four bits at a time: 4096 gives 0, 0, 0 and then 1, hence "1000".
  for (int i = 3; i >= 0; --i, value >>= 4) word[i] = kDigits[value & 0xF];
  return word;
}

std::string ErrorDescription(int exit_code) {
  const char* text = ErrorText(exit_code);
  return std::string(ClassPrefix(exit_code)) + (text ? text : std::to_string(exit_code));
}

std::string ExitReasonText(int exit_code) {
  constexpr const char* kReasons[] = {"Normal Termination",
                                      "Carrier Lost",
                                      "Time Limit Exceeded",
                                      "User Inactivity Timeout",
                                      "Cannot Find Dorinfo1.def",
                                      "Cannot Find ExitInfo.Bbs",
                                      "Directory Change/Read Error",
                                      "CTS Timeout",
                                      "Forced Exit via RAXIT Semaphore",
                                      "Cannot Find Door.Sys"};
  // The exit code is the index, so the table's order matters and this bound must change with its
  // length.
  if (exit_code >= 0 && exit_code <= 9) return kReasons[exit_code];
  return std::to_string(exit_code);
}

void WriteErrorLog(Console& console, ProgramEnding& ending) {
  Env& env = console.Environment;
  // Taken as a signed 16-bit number: 40000 is logged as -25536. The ending's own code stays as it
  // was.
  const int16_t exit_code = static_cast<int16_t>(ending.ExitCode);
  // The date only where there is something to log: reading the time zone costs a file read.
  if (ending.Fault) {
    const std::string screen[] = {
        DateLine(),
        "Run-time error occurred",
        "Exitcode = " + std::to_string(exit_code),
        ErrorDescription(exit_code),
        "Address of error:",
        "  Segment: " + HexWord(ending.Fault->Segment),
        "  Offset:  " + HexWord(ending.Fault->Offset),
    };
    // A failed open is not acted on until AppendToLog, so the console still shows the fault before
    // that error is raised.
    const int fd = OpenLog(env);
    std::string file;
    for (const std::string& line : screen) {
      ConsoleWriteLine(console, line);
      file += line + "\r\n";
    }
    ConsoleFlush(console);
    file += std::string(48, '-') + "\r\n";
    AppendToLog(env, fd, file);
  } else if (exit_code != 0) {
    const std::string reason = ExitReasonText(exit_code);
    const std::string date = DateLine();
    const int fd = OpenLog(env);
    // Raises the error before anything is shown; the empty text is never written.
    if (fd < 0) AppendToLog(env, fd, "");
    ShowOnConsole(console, {date, " ", "Program Termination", reason});
    AppendToLog(env, fd, "\r\n \r\n" + date + "\r\nProgram Termination\r\n" + reason + "\r\n");
    // Comes after the write, so a failed write raises its error without this wait.
    env.Time.SleepMs(kTerminationPauseMs, SignalWakeFd(env.Signals));
  }
  // Reached on each path that returns. The exit code is kept, but with no fault left the end of
  // the program prints no standard report on top of this entry.
  ending.Fault.reset();
}

}  // namespace quill
