#pragma once

#include <cstdint>
#include <limits>

namespace ombrelta::copymaker {

// Counts of pixels and bytes that a hostile header can make as large as it
// likes: arithmetic that stops at the largest number instead of wrapping
// round to a small one.
inline constexpr std::uint64_t kMostCount = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t saturating_times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > kMostCount / a ? kMostCount : a * b;
}

constexpr std::uint64_t saturating_plus(std::uint64_t a, std::uint64_t b) {
  return b > kMostCount - a ? kMostCount : a + b;
}

}  // namespace ombrelta::copymaker
