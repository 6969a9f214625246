#pragma once

#include "copymaker/dimensions.h"

namespace ombrelta::copymaker {

enum class PictureFormat { kJpeg, kGif };

// What the header of a picture or copy tells: its format and its upright
// dimensions (one frame of an animation).
struct HeaderFacts {
  PictureFormat format = PictureFormat::kJpeg;
  Dimensions size;
  friend bool operator==(const HeaderFacts&, const HeaderFacts&) = default;
};

}  // namespace ombrelta::copymaker
