#include "imaging/decode_estimate.h"

#include <algorithm>
#include <limits>

namespace ombrelta::copymaker {

namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > kMost / a ? kMost : a * b;
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return b > kMost - a ? kMost : a + b; }

// Must match what the imaging module holds decoded in one go.
constexpr std::uint64_t kSmallAnimation = 64 << 20;
// Rows of the decoded width the library may buffer while it streams, beside
// a few times the rows it shrinks into one row of the smallest copy.
constexpr std::uint64_t kBufferedRows = 1024;
constexpr std::uint64_t kShrinkBuffers = 4;
constexpr std::uint64_t kPixelBytes = 4;

// The copies: 8 bytes a pixel for each frame held decoded (a copy, and the
// encoder's frame), 2 for each frame encoded.
std::uint64_t copies_bytes(const std::vector<Dimensions>& sizes, std::uint64_t decoded_frames,
                           std::uint64_t frames) {
  std::uint64_t all = 0;
  const std::uint64_t per_pixel = plus(times(decoded_frames, 2 * kPixelBytes), times(frames, 2));
  for (const Dimensions size : sizes) {
    const std::uint64_t pixels = times(static_cast<std::uint64_t>(std::max(0, size.width)),
                                       static_cast<std::uint64_t>(std::max(0, size.height)));
    all = plus(all, times(pixels, per_pixel));
  }
  return all;
}

// The rows buffered while a decoded picture of `width` x `height` streams
// into copies of `sizes`, at 4 bytes a pixel.
std::uint64_t rows_bytes(std::uint64_t width, std::uint64_t height,
                         const std::vector<Dimensions>& sizes) {
  std::uint64_t smallest = kMost;
  for (const Dimensions size : sizes) {
    smallest = std::min<std::uint64_t>(
        smallest, static_cast<std::uint64_t>(std::max(1, std::min(size.width, size.height))));
  }
  const std::uint64_t longer = std::max(width, height);
  const std::uint64_t shrink = sizes.empty() ? 1 : (longer + smallest - 1) / smallest;
  return times(times(width, kPixelBytes), plus(kBufferedRows, times(shrink, kShrinkBuffers)));
}

// The largest JPEG shrink-on-load (8, 4, 2, 1) that leaves the picture's
// shorter side no shorter than any copy's longer side: never more than the
// library's shrink, whichever way up the picture is stored.
std::uint64_t jpeg_shrink(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  std::uint64_t need = 1;
  for (const Dimensions size : sizes) {
    need = std::max<std::uint64_t>(
        need, static_cast<std::uint64_t>(std::max({0, size.width, size.height})));
  }
  const std::uint64_t shorter = std::min(shape.width, shape.height);
  std::uint64_t shrink = 8;
  while (shrink > 1 && (shorter + shrink - 1) / shrink < need) shrink /= 2;
  return shrink;
}

std::uint64_t gif_estimate(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  const std::uint64_t frames = std::max<std::uint64_t>(1, shape.frames);
  const std::uint64_t canvas = times(times(shape.width, shape.height), kPixelBytes);
  std::uint64_t bytes = times(canvas, frames > 1 ? 2 : 1);
  const std::uint64_t animation = times(canvas, frames);
  const bool held = animation <= kSmallAnimation;
  if (held) bytes = plus(bytes, animation);
  bytes = plus(bytes, rows_bytes(shape.width, shape.height, sizes));
  return plus(bytes, copies_bytes(sizes, held ? frames : 1, frames));
}

std::uint64_t jpeg_estimate(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  const std::uint64_t pixels = times(shape.width, shape.height);
  std::uint64_t bytes = times(pixels, 2 * 4);
  const std::uint64_t shrink = jpeg_shrink(shape, sizes);
  const std::uint64_t width = (shape.width + shrink - 1) / shrink;
  const std::uint64_t height = (shape.height + shrink - 1) / shrink;
  bytes = plus(bytes, times(times(width, height), 2 * kPixelBytes));
  bytes = plus(bytes, rows_bytes(width, height, sizes));
  return plus(bytes, copies_bytes(sizes, 1, 1));
}

}  // namespace

std::uint64_t decode_estimate(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  return shape.format == PictureFormat::kGif ? gif_estimate(shape, sizes)
                                             : jpeg_estimate(shape, sizes);
}

std::string bytes_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMb = 1'000'000;
  constexpr std::uint64_t kGb = 1'000'000'000;
  if (bytes < kGb) return std::to_string((bytes + kMb / 2) / kMb) + " MB";
  const std::uint64_t tenths = (bytes + kGb / 20) / (kGb / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

std::string too_large_to_decode(const DecodeShape& shape, std::uint64_t need,
                                std::uint64_t budget) {
  return std::to_string(shape.width) + " x " + std::to_string(shape.height) + " pixels need " +
         bytes_text(need) + " to decode, more than the " + bytes_text(budget) + " this run may use";
}

}  // namespace ombrelta::copymaker
