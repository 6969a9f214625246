#pragma once

#include <cstdint>

namespace ombrelta::videos {

// What a child process working on a hostile video may take.
struct ChildLimits {
  std::uint64_t address_space = 0;      // bytes (RLIMIT_AS)
  std::uint64_t processor_seconds = 0;  // of all its threads together (RLIMIT_CPU)
};

}  // namespace ombrelta::videos
