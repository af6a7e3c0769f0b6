// The DOS error numbers that the run-time error path ends the program with, and the one place
// where the platform's errno values are mapped to them.
#pragma once

namespace quill {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kFileAccessDenied = 5;
constexpr int kBadFileHandle = 6;
constexpr int kReadPastEnd = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForOutput = 105;
constexpr int kBadNumericFormat = 106;
constexpr int kDiskWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kHardwareFailure = 162;
constexpr int kRangeCheck = 201;
constexpr int kHeapOverflow = 203;
// Any other failure that reaches the program's end as an exception: the number the Pascal run
// time gives an unhandled exception; the table has no text for it, so ERROR.LOG says
// "FATAL ERROR    :217".
constexpr int kUnhandledException = 217;

// The DOS error number for a failed system call's errno.
int DosErrorFromErrno(int error);

}  // namespace quill
