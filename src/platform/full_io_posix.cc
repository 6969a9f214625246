// Whole-buffer reads and writes on POSIX descriptors.
#include "platform/full_io_posix.h"

#include <unistd.h>

#include <cerrno>

namespace ombrelta {

int write_all_or_error(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    // An interrupted call moved no bytes, so the same remainder is written again.
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return kWroteNothing;
    // A partial write drops only what was taken: 10 bytes with 4 written leaves 6 for the next
    // call.
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

std::size_t read_at_most(int fd, std::uint64_t offset, char* into, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t done = pread(fd, into + got, n - got, static_cast<off_t>(offset + got));
    if (done < 0 && errno == EINTR) continue;
    // End of file and an error both stop the loop, so a short count is the only sign of either.
    if (done <= 0) break;
    got += static_cast<std::size_t>(done);
  }
  return got;
}

}  // namespace ombrelta
