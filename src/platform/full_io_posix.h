#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ombrelta {

// Reads and writes of a whole buffer, going on after a partial transfer or
// an interrupted call. They use nothing else of the program, so that the
// imaging module, a library of its own, is built with them too.

// A write that took nothing, as write_all_or_error() reports it.
inline constexpr int kWroteNothing = -1;

// Writes all of `bytes` to `fd`; 0, or the error number of the write that
// failed (kWroteNothing for one that took nothing, which would loop for
// ever).
int write_all_or_error(int fd, std::string_view bytes);

// Reads `n` bytes at `offset` of `fd` into `into`: how many were read,
// fewer only at the end of the file or on a read error.
std::size_t read_at_most(int fd, std::uint64_t offset, char* into, std::size_t n);

}  // namespace ombrelta
