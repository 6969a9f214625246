// The memory decodes may take at once, and its admission.
#include "budget/decode_memory.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ombrelta::copymaker {

std::uint64_t decode_budget(const companion::MemoryLimits& limits, int jobs) {
  // Starting at the largest value lets each limit that is not set leave it alone; with none set,
  // the budget is that value less the reserve.
  std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
  for (const auto& limit : {limits.address_space, limits.data, limits.available}) {
    if (limit) least = std::min(least, *limit);
  }
  // A jobs count below 1 still reserves one worker; with 4 jobs this is 256 MiB plus 4 × 72 MiB,
  // 544 MiB.
  const std::uint64_t reserve =
      kProgramReserve + kWorkerReserve * static_cast<std::uint64_t>(std::max(1, jobs));
  return least > reserve ? least - reserve : 0;
}

DecodeMemory::DecodeMemory(std::uint64_t budget, std::stop_token stop)
    : budget_(budget), stop_(std::move(stop)) {}

companion::Result<> DecodeMemory::admit(std::uint64_t bytes) {
  // Checked before waiting, since such a cost could never fit and the wait would never end.
  if (bytes > budget_) {
    return companion::Failed{"need " + bytes_text(bytes) + " to decode, more than the " +
                             bytes_text(budget_) + " this run may use"};
  }
  std::unique_lock lock(mutex_);
  // in_use_ never exceeds budget_, so the subtraction cannot wrap; the wait gives false when stop
  // is requested first.
  if (!released_.wait(lock, stop_, [&] { return bytes <= budget_ - in_use_; })) {
    return companion::Stopped{};
  }
  in_use_ += bytes;
  return companion::done();
}

void DecodeMemory::release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    // Clamped so that releasing more than is in use leaves 0 rather than wrapping.
    in_use_ -= std::min(bytes, in_use_);
  }
  // Every waiter is woken, since one release may make room for several of them.
  released_.notify_all();
}

std::uint64_t DecodeMemory::in_use() const {
  const std::lock_guard lock(mutex_);
  return in_use_;
}

std::string bytes_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMb = 1'000'000;
  constexpr std::uint64_t kGb = 1'000'000'000;
  if (bytes < kGb) return std::to_string((bytes + kMb / 2) / kMb) + " MB";
  // Rounds to the nearest tenth: 3,249,000,000 gives (3,249,000,000 + 50,000,000) / 100,000,000 =
  // 32, shown as "3.2 GB".
  const std::uint64_t tenths = (bytes + kGb / 20) / (kGb / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

}  // namespace ombrelta::copymaker
