#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "progress/counts.h"

namespace ombrelta::progress {

// The progress line on a terminal, redrawn in place at most ten times a
// second. Disabled (standard error not a terminal, or --quiet) it draws
// nothing. Any other line printed while it shows must come after clear().
class Display {
 public:
  using Write = std::function<void(std::string_view)>;
  using Clock = std::function<double()>;  // seconds since the run started

  Display(bool enabled, Write write, Clock clock);

  void show(const Counts& counts);
  // Draws the line `line` makes of the seconds since the start; `complete`
  // draws it even right after the last one.
  void show(const std::function<std::string(double)>& line, bool complete);
  // Removes the line until the next show().
  void clear();

 private:
  bool enabled_;
  Write write_;
  Clock clock_;
  bool shown_ = false;
  double last_ = -1;
};

}  // namespace ombrelta::progress
