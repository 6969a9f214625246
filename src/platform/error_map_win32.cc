/*
 * Maps a Windows error code, with what the program was doing, to the error number it reports.
 * last_error() applies that to the thread's last error, and short_of_resources() tells a lack of
 * handles or memory from a refused or missing file.
 */
#include "platform/error_map_win32.h"

#include <windows.h>

#include "platform/file_error.h"

namespace ombrelta {

int reported_error(unsigned long code, Doing doing) {
  switch (code) {
    case ERROR_SUCCESS: return error::kGeneralFailure;
    case ERROR_FILE_NOT_FOUND:
      return doing == Doing::kChangingFolder ? error::kPathNotFound : error::kFileNotFound;
    case ERROR_ALREADY_EXISTS:
      // Outside a rename, an existing name is reported under its own code.
      return doing == Doing::kRenaming ? error::kAccessDenied : static_cast<int>(code);
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return doing == Doing::kWritingConsole ? error::kBrokenPipe : static_cast<int>(code);
    default: return static_cast<int>(code);
  }
}

// GetLastError() is read at once, so this must run before any other system call can replace the
// thread's last error.
int last_error(Doing doing) { return reported_error(GetLastError(), doing); }

bool short_of_resources(unsigned long code) {
  return code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY ||
         code == ERROR_OUTOFMEMORY || code == ERROR_NO_SYSTEM_RESOURCES;
}

}  // namespace ombrelta
