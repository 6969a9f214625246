#pragma once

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

}  // namespace ombrelta
