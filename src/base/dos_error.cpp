#include "base/dos_error.h"

#include <cerrno>

#include "base/bounded_file.h"

namespace quill {

int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kBadFileHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kDiskWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDriveNotReady;
    case EIO:
      return kHardwareFailure;
    case kFileTooLarge:
      return kReadPastEnd;
    default:  // EACCES, EPERM, EISDIR, kNotRegularFile, EBUSY and the rest: the file cannot be had
      return kFileAccessDenied;
  }
}

}  // namespace quill
