#pragma once

#include <string>

namespace ombrelta::copymaker {

// The size of a picture as a browser shows it: upright after its EXIF
// orientation, and for an animation the size of one frame.
struct Dimensions {
  int width = 0;
  int height = 0;
  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};

// "240x160".
std::string dimensions_text(Dimensions size);

}  // namespace ombrelta::copymaker
