#pragma once

#include <string>

namespace ombrelta::progress {

// A line of a program's output, without its line end.
struct OutputLine {
  enum class Stream { kOut, kErr };
  Stream stream;
  std::string text;
  friend bool operator==(const OutputLine&, const OutputLine&) = default;
};

}  // namespace ombrelta::progress
