#include "base/dos_error.h"

#include <cerrno>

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
    default:  // EACCES, EPERM, EISDIR, EBUSY, ETXTBSY and the rest: the file cannot be had
      return kFileAccessDenied;
  }
}

}  // namespace quill
