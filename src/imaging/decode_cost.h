#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/picture_header.h"
#include "rules/dimensions.h"
#include "rules/header_facts.h"

namespace ombrelta::copymaker {

// How the imaging module decodes a picture, and the memory that takes: its
// decode (vips_imaging.cc) and its cost are both written with what is here,
// so that a change to how pictures are decoded changes what is admitted for
// them with it.

// What a decode's memory depends on, from the picture's header: its format,
// the size of one frame as stored (a GIF's whole canvas) and its frames;
// for a JPEG, what its header tells of how it is decoded, each taken at
// its costliest when not known.
struct DecodeShape {
  PictureFormat format = PictureFormat::kJpeg;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t frames = 1;
  std::uint64_t components = 0;  // a JPEG's colour components, 1 to 4; 0: not known
  bool multiple_scans = true;    // a JPEG of several scans (progressive) keeps all its data
  // Stored with its sides the other way round from upright (EXIF
  // orientations 5 to 8); not known: either way.
  std::optional<bool> turned = std::nullopt;
};

// What the decode's memory depends on: the header's claim, or when its
// reader stopped early (a canvas may have grown past what it saw) or found
// no size, the larger of that and the size and frames the library read. The library's
// upright size tells which way the picture is stored, but of a square one.
DecodeShape decode_shape(const PictureClaim& claim, const HeaderFacts& facts);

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

// The most resident memory the imaging module takes to decode a picture of
// `shape` and make copies of `sizes` (upright) from it, as measured on its
// decodes; more rather than less where the shape leaves something open:
// - a GIF: its canvas at 4 bytes a pixel, once more for an animation (its
//   next frame is composed over the last). Held decoded (small enough):
//   all its frames, and each copy's frames held for the next copy. Not
//   held: rows of the canvas the library buffers (1024, and 4 times those
//   it shrinks into one row of the smallest copy). And each copy as it is
//   encoded, 24 bytes a pixel of one frame.
// - a JPEG: what one of several scans keeps of the whole picture (2 bytes
//   a pixel a component), then the larger of two moments: while it
//   decodes, the picture shrunk on load twice over (the decoder's and the
//   memory it is copied into) and 224 rows of the picture as stored; while
//   the copies are made, the shrunk picture and each copy held and encoded
//   (2 bytes a pixel more than its components).
// - a rendition's source: decoded whole at up to 8 bytes a pixel (16-bit
//   bands with alpha), and beside it what is made of it, upright, 8-bit
//   sRGB on white; then that and each copy as it is made, the rendition
//   first. An animated WebP: all its frames held, as a GIF's are. An
//   animated PNG: all its frames held by ffmpeg, then the copies of its GIF
//   made as a GIF picture's.
std::uint64_t decode_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes);

// The widest and the highest of the copies of `sizes` (upright), each
// turned as a picture stored `turned` holds it: what a JPEG's shrink on
// load must keep. Not known which way: the longest side of any, both ways.
Dimensions needed_as_stored(const std::vector<Dimensions>& sizes, std::optional<bool> turned);

}  // namespace ombrelta::copymaker
