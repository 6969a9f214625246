// How the imaging module decodes, and the memory a decode takes.
#include "imaging/decode_cost.h"

#include <algorithm>

#include "budget/saturating.h"

namespace ombrelta::copymaker {

namespace {

// Rows of the decoded width the library may buffer while it streams, beside
// a few times the rows it shrinks into one row of the smallest copy.
constexpr std::uint64_t kBufferedRows = 1024;
constexpr std::uint64_t kShrinkBuffers = 4;
// A decoded pixel: up to 4 bands of a byte.
constexpr std::uint64_t kPixelBytes = 4;

std::uint64_t pixels_of(Dimensions size) {
  return saturating_times(static_cast<std::uint64_t>(std::max(0, size.width)),
                          static_cast<std::uint64_t>(std::max(0, size.height)));
}

// The copies: 8 bytes a pixel for each frame held decoded (a copy, and the
// encoder's frame), 2 for each frame encoded.
std::uint64_t copies_bytes(const std::vector<Dimensions>& sizes, std::uint64_t decoded_frames,
                           std::uint64_t frames) {
  std::uint64_t all = 0;
  const std::uint64_t per_pixel = saturating_plus(saturating_times(decoded_frames, 2 * kPixelBytes),
                                                  saturating_times(frames, 2));
  for (const Dimensions size : sizes) {
    all = saturating_plus(all, saturating_times(pixels_of(size), per_pixel));
  }
  return all;
}

// The rows buffered while a decoded picture of `width` x `height` streams
// into copies of `sizes`, at 4 bytes a pixel.
std::uint64_t rows_bytes(std::uint64_t width, std::uint64_t height,
                         const std::vector<Dimensions>& sizes) {
  std::uint64_t smallest = kMostCount;
  for (const Dimensions size : sizes) {
    smallest = std::min<std::uint64_t>(
        smallest, static_cast<std::uint64_t>(std::max(1, std::min(size.width, size.height))));
  }
  const std::uint64_t longer = std::max(width, height);
  const std::uint64_t shrink = sizes.empty() ? 1 : (longer + smallest - 1) / smallest;
  return saturating_times(saturating_times(width, kPixelBytes),
                          saturating_plus(kBufferedRows, saturating_times(shrink, kShrinkBuffers)));
}

std::uint64_t gif_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  const std::uint64_t frames = std::max<std::uint64_t>(1, shape.frames);
  const std::uint64_t canvas =
      saturating_times(saturating_times(shape.width, shape.height), kPixelBytes);
  std::uint64_t bytes = saturating_times(canvas, frames > 1 ? 2 : 1);
  const bool held = holds_animation(shape.width, shape.height, frames);
  if (held) bytes = saturating_plus(bytes, saturating_times(canvas, frames));
  bytes = saturating_plus(bytes, rows_bytes(shape.width, shape.height, sizes));
  return saturating_plus(bytes, copies_bytes(sizes, held ? frames : 1, frames));
}

std::uint64_t jpeg_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  std::uint64_t bytes = saturating_times(saturating_times(shape.width, shape.height), 2 * 4);
  // Whichever way up the picture is stored, its shorter side holds the
  // copies' longest.
  std::uint64_t need = 1;
  for (const Dimensions size : sizes) {
    need = std::max<std::uint64_t>(
        need, static_cast<std::uint64_t>(std::max({0, size.width, size.height})));
  }
  const std::uint64_t shrink = static_cast<std::uint64_t>(jpeg_shrink(
      std::min(shape.width, shape.height), std::min(shape.width, shape.height), need, need));
  const std::uint64_t width = (shape.width + shrink - 1) / shrink;
  const std::uint64_t height = (shape.height + shrink - 1) / shrink;
  bytes =
      saturating_plus(bytes, saturating_times(saturating_times(width, height), 2 * kPixelBytes));
  bytes = saturating_plus(bytes, rows_bytes(width, height, sizes));
  return saturating_plus(bytes, copies_bytes(sizes, 1, 1));
}

}  // namespace

bool holds_animation(std::uint64_t width, std::uint64_t height, std::uint64_t frames) {
  const std::uint64_t canvas = saturating_times(saturating_times(width, height), kPixelBytes);
  return saturating_times(canvas, frames) <= kMaxHeldAnimation;
}

int jpeg_shrink(std::uint64_t width, std::uint64_t height, std::uint64_t need_width,
                std::uint64_t need_height) {
  int shrink = 8;
  const auto shrunk = [](std::uint64_t side, int by) {
    return (side + static_cast<std::uint64_t>(by) - 1) / static_cast<std::uint64_t>(by);
  };
  while (shrink > 1 &&
         (shrunk(width, shrink) < need_width || shrunk(height, shrink) < need_height)) {
    shrink /= 2;
  }
  return shrink;
}

std::vector<std::size_t> most_pixels_first(const std::vector<Dimensions>& sizes) {
  std::vector<std::size_t> order(sizes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return pixels_of(sizes[a]) > pixels_of(sizes[b]);
  });
  return order;
}

std::uint64_t decode_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  return shape.format == PictureFormat::kGif ? gif_cost(shape, sizes) : jpeg_cost(shape, sizes);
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
