#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/dimensions.h"
#include "rules/header_facts.h"

namespace ombrelta::copymaker {

// How the imaging module decodes a picture, and the memory that takes: its
// decode (vips_imaging.cc) and its cost are both written with what is here,
// so that a change to how pictures are decoded changes what is admitted for
// them with it.

// What a decode's memory depends on, from the picture's header: its format,
// the size of one frame as stored (a GIF's whole canvas) and its frames.
struct DecodeShape {
  PictureFormat format = PictureFormat::kJpeg;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t frames = 1;
};

// An animation taking more than this once decoded is decoded again for each
// copy instead of once into memory.
inline constexpr std::uint64_t kMaxHeldAnimation = 64 << 20;

// True when the animation of `frames` frames on a canvas of `width` x
// `height` is decoded once into memory for all its copies.
bool holds_animation(std::uint64_t width, std::uint64_t height, std::uint64_t frames);

// The largest JPEG shrink-on-load (8, 4, 2 or 1) that leaves a picture of
// `width` x `height` as stored no smaller than `need_width` x `need_height`.
int jpeg_shrink(std::uint64_t width, std::uint64_t height, std::uint64_t need_width,
                std::uint64_t need_height);

// The order the copies of `sizes` are made in: most pixels first, so that
// each smaller one can be made from the copy before it, which is less to
// resize than the picture.
std::vector<std::size_t> most_pixels_first(const std::vector<Dimensions>& sizes);

// The most memory the imaging module may take to decode a picture of
// `shape` and make copies of `sizes` from it; more rather than less:
// - a GIF: its whole canvas at 4 bytes a pixel (twice for an animation,
//   whose next frame is composed over the last), the animation held
//   decoded when it is small, the copies (each frame encoded, and decoded
//   when the animation is held);
// - a JPEG: what a progressive one keeps of the whole picture (2 bytes a
//   pixel for each of up to 4 channels), the picture shrunk on load at 4
//   bytes a pixel, twice (decoded, then turned upright), the copies; the
//   shrink is the one for the picture's shorter side and the copies'
//   longest, never more than the decode's whichever way up it is stored;
// and for either, rows of the decoded width the library buffers: 1024,
// and 4 times those it shrinks into one row of the smallest copy.
std::uint64_t decode_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes);

// Bytes as said to people: "784 MB", "3.2 GB".
std::string bytes_text(std::uint64_t bytes);

// Why a picture is not decoded: "14000 x 14000 pixels need 860 MB to
// decode, more than the 3.2 GB this run may use".
std::string too_large_to_decode(const DecodeShape& shape, std::uint64_t need, std::uint64_t budget);

}  // namespace ombrelta::copymaker
