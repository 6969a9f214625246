// The pixels a picture may claim before it is decoded.
#include "budget/pixel_budget.h"

#include "budget/saturating.h"

namespace ombrelta::copymaker {

namespace {

std::string size_text(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

std::optional<std::string> over_budget(const PictureClaim& claim, std::uint64_t max_pixels) {
  const std::uint64_t frame = saturating_times(claim.width, claim.height);
  if (frame > max_pixels) {
    return size_text(claim.width, claim.height) + ", over the limit of " +
           std::to_string(max_pixels);
  }
  const std::uint64_t all_limit = saturating_times(max_pixels, kFramesBudget);
  // Divided, not multiplied: a product past the largest number would stop
  // there and seem within a limit that stopped there too.
  if (claim.frames != 0 && frame > all_limit / claim.frames) {
    return std::to_string(claim.frames) + " frames of " + size_text(claim.width, claim.height) +
           ", over the limit of " + std::to_string(all_limit) + " for all frames";
  }
  return std::nullopt;
}

std::optional<std::string> refusal(const PictureClaim& claim, std::uint64_t max_pixels) {
  if (auto over = over_budget(claim, max_pixels)) return over;
  if (claim.scans > kMaxScans) {
    return std::to_string(claim.scans) + " scans, over the limit of " + std::to_string(kMaxScans);
  }
  if (claim.cut) return "cut short: the file ends before the picture does";
  return std::nullopt;
}

}  // namespace ombrelta::copymaker
