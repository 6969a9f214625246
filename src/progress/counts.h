#pragma once

#include <cstddef>

namespace ombrelta::progress {

// How far a run over pictures is.
struct Counts {
  std::size_t total = 0;   // pictures
  std::size_t done = 0;    // pictures done, whatever became of them
  std::size_t copies = 0;  // copies made (in a dry run: to make)
  std::size_t up_to_date = 0;
  std::size_t passed_over = 0;
  std::size_t failed = 0;
  bool dry_run = false;
};

}  // namespace ombrelta::progress
