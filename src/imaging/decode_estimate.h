#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/dimensions.h"
#include "rules/header_facts.h"

namespace ombrelta::copymaker {

// What a decode's memory depends on, from the picture's header: its format,
// the size of one frame as stored (a GIF's whole canvas) and its frames.
struct DecodeShape {
  PictureFormat format = PictureFormat::kJpeg;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t frames = 1;
};

// The most memory the image library may take to decode a picture of
// `shape` and make copies of `sizes` from it; more rather than less:
// - a GIF: its whole canvas at 4 bytes a pixel (twice for an animation,
//   whose next frame is composed over the last), the animation held
//   decoded when it is small, the copies (each frame encoded, and decoded
//   when the animation is held);
// - a JPEG: what a progressive one keeps of the whole picture (2 bytes a
//   pixel for each of up to 4 channels), the picture shrunk on load to no
//   less than the largest copy at 4 bytes a pixel, twice (decoded, then
//   turned upright), the copies;
// and for either, rows of the decoded width the library buffers: 1024,
// and 4 times those it shrinks into one row of the smallest copy.
std::uint64_t decode_estimate(const DecodeShape& shape, const std::vector<Dimensions>& sizes);

// Bytes as said to people: "784 MB", "3.2 GB".
std::string bytes_text(std::uint64_t bytes);

// Why a picture is not decoded: "14000 x 14000 pixels need 860 MB to
// decode, more than the 3.2 GB this run may use".
std::string too_large_to_decode(const DecodeShape& shape, std::uint64_t need, std::uint64_t budget);

}  // namespace ombrelta::copymaker
