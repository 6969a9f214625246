/*
 * Translates a POSIX errno, with what the program was doing, into the Windows error number the
 * program reports, so that failures read the same on both platforms. short_of_resources() picks
 * out the errno values that mean the process lacks handles or memory.
 */
#include "platform/errno_map_posix.h"

#include <cerrno>

#include "platform/file_error.h"

namespace ombrelta {

int windows_error(int err, Doing doing) {
  switch (err) {
    case ENOENT:
      // A missing entry while changing folder is a missing path; elsewhere it is a missing file.
      return doing == Doing::kChangingFolder ? error::kPathNotFound : error::kFileNotFound;
    case ENOTDIR:
    case ELOOP: return error::kPathNotFound;
    case EMFILE:
    case ENFILE: return error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY: return error::kAccessDenied;
    case EBADF: return error::kInvalidHandle;
    case ENOMEM: return error::kNotEnoughMemory;
    case EROFS: return error::kWriteProtected;
    case EPIPE: return error::kBrokenPipe;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case ENAMETOOLONG: return error::kNameTooLong;
    default: break;
  }
  // An errno with no fixed counterpart falls back on the action: EIO while reading gives
  // kReadFault, while writing kWriteFault, otherwise kGeneralFailure.
  switch (doing) {
    case Doing::kWriting: return error::kWriteFault;
    case Doing::kReading: return error::kReadFault;
    default: return error::kGeneralFailure;
  }
}

bool short_of_resources(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

}  // namespace ombrelta
