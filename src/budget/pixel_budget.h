#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "budget/picture_header.h"

namespace ombrelta::copymaker {

// The pixels a picture may claim before it is decoded: 200 million in one
// frame (a 48-megapixel photograph fits four times), ten times that over all
// the frames of an animation.
inline constexpr std::uint64_t kDefaultMaxPixels = 200'000'000;
inline constexpr std::uint64_t kFramesBudget = 10;

// A JPEG is drawn again for each of its scans: more than this many (which
// libjpeg's own tools suggest as a limit) is no photograph.
inline constexpr std::uint64_t kMaxScans = 100;

// Why a picture claiming `claim` is not decoded with `max_pixels` to spend,
// as "65535 x 65535 pixels, over the limit of 200000000"; nothing when it fits.
// A claim whose reader stopped early is refused only when what it saw is
// already over: the rest is unknown, and left to the image library's header.
std::optional<std::string> over_budget(const PictureClaim& claim, std::uint64_t max_pixels);

// Why a picture claiming `claim` is not decoded at all: over the budget, a
// JPEG of too many scans ("10000 scans, over the limit of 100") or cut short
// ("cut short: the file ends before the picture does"); nothing when the
// image library may go on.
std::optional<std::string> refusal(const PictureClaim& claim, std::uint64_t max_pixels);

}  // namespace ombrelta::copymaker
