#include "budget/decode_memory.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ombrelta::copymaker {

std::uint64_t decode_budget(const companion::MemoryLimits& limits, int jobs) {
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
  for (const auto& limit : {limits.address_space, limits.data, limits.available}) {
    if (limit) least = std::min(least, *limit);
  }
  const std::uint64_t reserve =
      kProgramReserve + kWorkerReserve * static_cast<std::uint64_t>(std::max(1, jobs));
  return least > reserve ? least - reserve : 0;
}

DecodeMemory::DecodeMemory(std::uint64_t budget, std::stop_token stop)
    : budget_(budget), stop_(std::move(stop)) {}

DecodeMemory::Admission DecodeMemory::admit(std::uint64_t bytes) {
  if (bytes > budget_) return Admission::kTooLarge;
  std::unique_lock lock(mutex_);
  if (!released_.wait(lock, stop_, [&] { return bytes <= budget_ - in_use_; })) {
    return Admission::kStopped;
  }
  in_use_ += bytes;
  return Admission::kAdmitted;
}

void DecodeMemory::release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    in_use_ -= std::min(bytes, in_use_);
  }
  released_.notify_all();
}

std::uint64_t DecodeMemory::in_use() const {
  const std::lock_guard lock(mutex_);
  return in_use_;
}

}  // namespace ombrelta::copymaker
