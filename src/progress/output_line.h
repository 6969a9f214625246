#pragma once

#include <string>

namespace ombrelta::progress {

// A line of a program's output, without its line end.
struct OutputLine {
  enum class Stream { kOut, kErr };
  Stream stream;
  std::string text;
  // When set, the line is said once: a later line of the same key is not
  // written (what is said of a folder with each of its files).
  std::string once = {};
  friend bool operator==(const OutputLine&, const OutputLine&) = default;
};

}  // namespace ombrelta::progress
