#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrelta {

// Raw bytes of a text opened for reading; the text rules sit on top (TextInput).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes at `offset`; 0 at the end. A failure throws FileError.
  virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) = 0;
};

}  // namespace ombrelta
