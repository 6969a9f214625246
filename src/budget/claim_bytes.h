#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace ombrelta::copymaker {

// Reads up to `n` bytes at `offset` into `into`; fewer only at the end of the
// file (or on a read error).
using ReadAt = std::function<std::size_t(std::uint64_t offset, char* into, std::size_t n)>;

// The bytes of a picture as a header reader sees them: read at any offset
// through a buffer of their own, with no more than `budget` bytes fetched
// from the file in all. Bytes passed over are not fetched: a reader jumping
// over a large block spends nothing on it.
class ClaimBytes {
 public:
  ClaimBytes(const ReadAt& read, std::uint64_t budget) : read_(read), left_(budget) {}

  // The bytes from `offset` on that are at hand, at least one; none at the
  // end of the file or once the budget is spent.
  std::span<const std::uint8_t> from(std::uint64_t offset);

  // The `n` bytes at `offset`; false when the file ends first or the budget
  // is spent.
  bool read(std::uint64_t offset, std::uint8_t* into, std::size_t n);

  // True once a read failed because the budget was spent: whatever the
  // reader did not see may still be in the file.
  bool spent() const { return spent_; }

 private:
  bool fill(std::uint64_t offset, std::size_t at_least);

  const ReadAt& read_;
  std::uint64_t left_;
  bool spent_ = false;
  std::array<std::uint8_t, 64 * 1024> buffer_{};
  std::uint64_t start_ = 0;  // the offset of buffer_[0]
  std::size_t filled_ = 0;
  // Where the file was seen to end: a read there returned fewer bytes.
  std::uint64_t end_ = UINT64_MAX;
};

// A forward walk through ClaimBytes.
class ClaimCursor {
 public:
  explicit ClaimCursor(ClaimBytes& bytes, std::uint64_t offset = 0)
      : bytes_(bytes), offset_(offset) {}

  bool next(std::uint8_t& byte) {
    if (!bytes_.read(offset_, &byte, 1)) return false;
    ++offset_;
    return true;
  }
  bool take(std::uint8_t* into, std::size_t n) {
    if (!bytes_.read(offset_, into, n)) return false;
    offset_ += n;
    return true;
  }
  void skip(std::uint64_t n) { offset_ = n > UINT64_MAX - offset_ ? UINT64_MAX : offset_ + n; }
  std::uint64_t offset() const { return offset_; }
  void seek(std::uint64_t offset) { offset_ = offset; }
  ClaimBytes& bytes() { return bytes_; }

 private:
  ClaimBytes& bytes_;
  std::uint64_t offset_;
};

// Numbers of 2, 3, 4 and 8 bytes, most significant byte first (big) or last.
inline std::uint32_t big16(const std::uint8_t* b) { return b[0] << 8 | b[1]; }
inline std::uint32_t big32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}
inline std::uint64_t big64(const std::uint8_t* b) {
  return static_cast<std::uint64_t>(big32(b)) << 32 | big32(b + 4);
}
inline std::uint32_t little16(const std::uint8_t* b) { return b[0] | b[1] << 8; }
inline std::uint32_t little24(const std::uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16; }
inline std::uint32_t little32(const std::uint8_t* b) {
  return little24(b) | static_cast<std::uint32_t>(b[3]) << 24;
}
inline std::uint64_t little64(const std::uint8_t* b) {
  return little32(b) | static_cast<std::uint64_t>(little32(b + 4)) << 32;
}

}  // namespace ombrelta::copymaker
