#pragma once

#include <string_view>

namespace ombrelta {

// Why a file was not opened for reading.
enum class ReadRefusal {
  kNone,        // opened
  kError,       // a system call failed; its errno is given
  kFolder,      // a folder, not a file
  kNotRegular,  // a FIFO, device or socket
  kOtherOwner,  // a link whose owner does not own what it leads to
};

struct OpenedToRead {
  int fd = -1;  // open, non-blocking and close-on-exec; -1 when refused
  ReadRefusal refusal = ReadRefusal::kNone;
  int error = 0;  // the errno of kError
};

// Opens the regular file `path` (relative to the folder `dir`, or to the
// working folder for AT_FDCWD) for reading. A symbolic link at its last name
// is read only when the link and its final target have the same owner, so
// that a link planted in a shared folder cannot publish a file that only the
// user running the program may read. Every decision is made on descriptors
// held from the start: a link swapped in or out meanwhile changes nothing.
OpenedToRead open_to_read_at(int dir, std::string_view path);

}  // namespace ombrelta
