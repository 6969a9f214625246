/*
 * Shares one memory budget among the workers that decode pictures. decode_budget takes the
 * smallest known memory limit and subtracts a reserve for the program and for each job. A
 * DecodeMemory then admits each decode's byte claim against that budget, blocking until enough has
 * been released. Every admitted amount must be handed back through release, and a waiting admit
 * polls its stop callback about every 100 ms.
 */
#include "copymaker/decode_memory.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace ombrelta::copymaker {

std::uint64_t decode_budget(const companion::MemoryLimits& limits, int jobs) {
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
  for (const auto& limit : {limits.address_space, limits.data, limits.available}) {
    if (limit) least = std::min(least, *limit);
  }
  // A jobs value below 1 counts as one worker. When no limit is known, least stays at the largest
  // value, so the budget is nearly unbounded.
  const std::uint64_t reserve =
      kProgramReserve + kWorkerReserve * static_cast<std::uint64_t>(std::max(1, jobs));
  return least > reserve ? least - reserve : 0;
}

DecodeMemory::DecodeMemory(std::uint64_t budget, std::function<bool()> stopped)
    : budget_(budget), stopped_(std::move(stopped)) {}

DecodeMemory::Admission DecodeMemory::admit(std::uint64_t bytes) {
  // A claim larger than the whole budget could never fit, so it is refused at once rather than
  // left to wait forever.
  if (bytes > budget_) return Admission::kTooLarge;
  std::unique_lock lock(mutex_);
  // A stop does not wake the wait: it is asked for now and then.
  while (bytes > budget_ - in_use_) {
    if (stopped_()) return Admission::kStopped;
    released_.wait_for(lock, std::chrono::milliseconds(100));
  }
  in_use_ += bytes;
  return Admission::kAdmitted;
}

void DecodeMemory::release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    // Clamped so that releasing more than is in use cannot wrap the counter below zero.
    in_use_ -= std::min(bytes, in_use_);
  }
  released_.notify_all();
}

std::uint64_t DecodeMemory::in_use() const {
  const std::lock_guard lock(mutex_);
  return in_use_;
}

}  // namespace ombrelta::copymaker
