#pragma once

#include <string_view>

namespace ombrelta {

// A write that took nothing, as write_all_or_error() reports it.
inline constexpr int kWroteNothing = -1;

// Writes all of `bytes` to `fd`, going on after a partial write or an
// interrupted call; 0, or the error number of the write that failed
// (kWroteNothing for one that took nothing, which would loop for ever).
int write_all_or_error(int fd, std::string_view bytes);

// As write_all_or_error(), any failure a fatal file error naming `subject`.
void write_all(int fd, std::string_view bytes, std::string_view subject);

// Writes `text` and a line feed to `fd` as one write, without taking new
// memory for a line of ordinary length (the report of running out of it).
void write_line(int fd, std::string_view text, std::string_view subject);

}  // namespace ombrelta
