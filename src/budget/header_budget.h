#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "budget/picture_header.h"

namespace ombrelta::copymaker {

// What the header of the picture open as `fd` claims (see picture_header.h).
PictureClaim claim_of(int fd);

// Why the picture open as `fd` is not to be decoded: what its header claims
// is over the pixel budget `max_pixels`, or its file is cut short (see
// pixel_budget.h); nothing when the image library may read it.
std::optional<std::string> refused_by_header(int fd, std::uint64_t max_pixels);

}  // namespace ombrelta::copymaker
