#include "budget/header_budget.h"

#include <unistd.h>

#include <cerrno>

#include "budget/picture_header.h"
#include "budget/pixel_budget.h"

namespace ombrelta::copymaker {

PictureClaim claim_of(int fd) {
  const auto read = [fd](std::uint64_t offset, char* into, std::size_t n) -> std::size_t {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = pread(fd, into + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;  // a read error is the library's to report
      got += static_cast<std::size_t>(r);
    }
    return got;
  };
  return read_picture_claim(read);
}

std::optional<std::string> refused_by_header(int fd, std::uint64_t max_pixels) {
  return refusal(claim_of(fd), max_pixels);
}

}  // namespace ombrelta::copymaker
