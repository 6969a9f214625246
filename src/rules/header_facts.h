#pragma once

#include <optional>
#include <string>

#include "rules/dimensions.h"

namespace ombrelta::copymaker {

enum class PictureFormat { kJpeg, kGif };

// What the header of a picture or copy tells: its format and its upright
// dimensions (one frame of an animation).
struct HeaderFacts {
  PictureFormat format = PictureFormat::kJpeg;
  Dimensions size;
  friend bool operator==(const HeaderFacts&, const HeaderFacts&) = default;
};

// What reading a header gave: its facts, or why there are none.
struct HeaderResult {
  std::optional<HeaderFacts> facts;
  std::string error;  // why the header cannot be read
};

}  // namespace ombrelta::copymaker
