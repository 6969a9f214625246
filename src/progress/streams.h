#pragma once

#include <functional>
#include <string_view>

#include "progress/stopwatch.h"

namespace ombrelta::progress {

// Where a program's text goes.
struct Streams {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error
  bool err_is_terminal = false;
  std::function<double()> clock;  // seconds since the start
};

// The program's own standard output and error, written with write_text, and
// the seconds of `stopwatch`, which must outlive them.
Streams standard_streams(const Stopwatch& stopwatch);

}  // namespace ombrelta::progress
