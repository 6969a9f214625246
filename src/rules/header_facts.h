#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rules/dimensions.h"

namespace ombrelta::copymaker {

// The formats pictures are copied from: JPEG and GIF, and those only
// rendered into JPEG pictures (HEIF holds AVIF too).
enum class PictureFormat { kJpeg, kGif, kHeif, kWebp, kPng, kTiff };

// True for a format the index program does not show: a rendition is made
// of it.
inline bool rendered(PictureFormat format) {
  return format != PictureFormat::kJpeg && format != PictureFormat::kGif;
}

// What the header of a picture or copy tells: its format, its upright
// dimensions (one frame of an animation: the canvas its frames are drawn
// on) and its frames.
struct HeaderFacts {
  PictureFormat format = PictureFormat::kJpeg;
  Dimensions size;
  std::uint64_t frames = 1;
  friend bool operator==(const HeaderFacts&, const HeaderFacts&) = default;
};

// What reading a header gave: its facts, or why there are none.
struct HeaderResult {
  std::optional<HeaderFacts> facts;
  std::string error;  // why the header cannot be read
};

}  // namespace ombrelta::copymaker
