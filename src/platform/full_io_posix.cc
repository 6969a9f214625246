// Whole-buffer reads and writes on POSIX descriptors.
#include "platform/full_io_posix.h"

#include <unistd.h>

#include <cerrno>

namespace ombrelta {

int write_all_or_error(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return kWroteNothing;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

}  // namespace ombrelta
