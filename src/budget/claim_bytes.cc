// The bytes a header reader may look at: a buffer over the file and the
// budget of bytes fetched.
#include "budget/claim_bytes.h"

#include <algorithm>
#include <cstring>

namespace ombrelta::copymaker {

// Refills the buffer from `offset` with at most the buffer's size or the budget left, charging
// only the bytes received; a short read marks the file's end, so later offsets past it fail
// without fetching.
bool ClaimBytes::fill(std::uint64_t offset, std::size_t at_least) {
  if (offset >= end_) return false;
  if (left_ < at_least) {
    // Set only when the budget runs short; the end-of-file case above leaves spent_ alone.
    spent_ = true;
    return false;
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), left_));
  const std::size_t got =
      std::min(read_(offset, reinterpret_cast<char*>(buffer_.data()), want), want);
  left_ -= got;
  start_ = offset;
  filled_ = got;
  if (got < want) end_ = offset + got;
  return got >= at_least;
}

std::span<const std::uint8_t> ClaimBytes::from(std::uint64_t offset) {
  if (offset < start_ || offset >= start_ + filled_) {
    if (!fill(offset, 1)) return {};
  }
  const std::size_t at = static_cast<std::size_t>(offset - start_);
  return {buffer_.data() + at, filled_ - at};
}

bool ClaimBytes::read(std::uint64_t offset, std::uint8_t* into, std::size_t n) {
  if (n == 0) return true;
  // Refuses reads the buffer cannot hold at once, and offsets whose end would wrap past
  // UINT64_MAX.
  if (n > buffer_.size() || offset > UINT64_MAX - n) return false;
  if (offset < start_ || offset + n > start_ + filled_) {
    if (!fill(offset, n)) return false;
  }
  std::memcpy(into, buffer_.data() + (offset - start_), n);
  return true;
}

}  // namespace ombrelta::copymaker
