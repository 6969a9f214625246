// What the header of an open picture claims, read from its descriptor.
#include "budget/header_budget.h"

#include "platform/full_io_posix.h"

namespace ombrelta::copymaker {

PictureClaim claim_of(int fd) {
  // A read error is the image library's to report.
  const auto read = [fd](std::uint64_t offset, char* into, std::size_t n) {
    return read_at_most(fd, offset, into, n);
  };
  return read_picture_claim(read);
}

}  // namespace ombrelta::copymaker
