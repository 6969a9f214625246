#pragma once

#include <string_view>

#include "platform/full_io_posix.h"

namespace ombrelta {

// As write_all_or_error(), any failure a fatal file error naming `subject`.
void write_all(int fd, std::string_view bytes, std::string_view subject);

// Writes `text` and a line feed to `fd` as one write, without taking new
// memory for a line of ordinary length (the report of running out of it).
void write_line(int fd, std::string_view text, std::string_view subject);

}  // namespace ombrelta
