// How the imaging module decodes, and the memory a decode takes.
#include "imaging/decode_cost.h"

#include <algorithm>

#include "budget/saturating.h"

namespace ombrelta::copymaker {

namespace {

// A GIF's pixel decoded: red, green, blue and alpha.
constexpr std::uint64_t kGifPixelBytes = 4;
// Rows of a GIF's canvas the library may buffer while it streams, beside a
// few times the rows it shrinks into one row of the smallest copy.
constexpr std::uint64_t kBufferedRows = 1024;
constexpr std::uint64_t kShrinkBuffers = 4;
// A GIF copy while it is encoded, a byte a pixel: its frame, the palette
// indexes and the encoder's own.
constexpr std::uint64_t kGifEncodeBytes = 24;
// Rows of a JPEG, as stored, that the decoder and the library buffer while
// it decodes shrunk.
constexpr std::uint64_t kJpegRows = 224;
// A JPEG copy while it is made, beside 2 bytes a pixel a component (the
// copy held, and what resizes it): the encoder's bytes a pixel.
constexpr std::uint64_t kJpegCopyBytes = 3;
// The components of a JPEG whose header did not say: CMYK.
constexpr std::uint64_t kMostComponents = 4;

std::uint64_t side(int n) { return static_cast<std::uint64_t>(std::max(0, n)); }

std::uint64_t pixels_of(Dimensions size) {
  return saturating_times(side(size.width), side(size.height));
}

std::uint64_t area(std::uint64_t width, std::uint64_t height, std::uint64_t bytes) {
  return saturating_times(saturating_times(width, height), bytes);
}

// The rows buffered while a canvas of `width` x `height` streams into
// copies of `sizes`.
std::uint64_t rows_bytes(std::uint64_t width, std::uint64_t height,
                         const std::vector<Dimensions>& sizes) {
  std::uint64_t smallest = kMostCount;
  for (const Dimensions size : sizes) {
    smallest = std::min(smallest, side(std::max(1, std::min(size.width, size.height))));
  }
  const std::uint64_t longer = std::max(width, height);
  const std::uint64_t shrink = sizes.empty() ? 1 : (longer + smallest - 1) / smallest;
  return saturating_times(saturating_times(width, kGifPixelBytes),
                          saturating_plus(kBufferedRows, saturating_times(shrink, kShrinkBuffers)));
}

// The copies of `sizes`, each as it is made: `per_pixel` bytes a pixel.
std::uint64_t copies_bytes(const std::vector<Dimensions>& sizes, std::uint64_t per_pixel) {
  std::uint64_t bytes = 0;
  for (const Dimensions size : sizes) {
    bytes = saturating_plus(bytes, saturating_times(pixels_of(size), per_pixel));
  }
  return bytes;
}

std::uint64_t gif_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  const std::uint64_t frames = std::max<std::uint64_t>(1, shape.frames);
  const std::uint64_t canvas = area(shape.width, shape.height, kGifPixelBytes);
  const std::uint64_t decoder = saturating_times(canvas, frames > 1 ? 2 : 1);
  if (!holds_animation(shape.width, shape.height, frames)) {
    // Decoded again for each copy, streaming through the rows it buffers.
    return saturating_plus(saturating_plus(decoder, rows_bytes(shape.width, shape.height, sizes)),
                           copies_bytes(sizes, kGifEncodeBytes));
  }
  // Decoded once into memory, the decoder then gone; each copy's frames are
  // held for the next copy and buffered by the encoder.
  const std::uint64_t held = saturating_times(canvas, frames);
  const std::uint64_t copying = saturating_plus(
      held, copies_bytes(sizes, saturating_plus(kGifEncodeBytes,
                                                saturating_times(frames, 2 * kGifPixelBytes))));
  return std::max(saturating_plus(decoder, held), copying);
}

// A source of a rendition, decoded whole: up to 16 bits a band with an
// alpha band (its header does not say), held once, by its decoder (HEIF,
// WebP) or to be turned upright (by an EXIF orientation, which the header
// does not tell either). What is made of it, upright, 8-bit sRGB on white,
// is held beside it, with a byte a pixel for the library's buffers.
// Measured on 12-megapixel sources with the default copies, each held
// whole (peak resident memory less that of reading the header): 102 to
// 110 MB for 8-bit PNG, TIFF, HEIC and AVIF and a 16-bit TIFF, 128 MB for
// a WebP, 135 MB for a 16-bit TIFF with alpha: this cost, 144 MB, is the
// most of them with a little over. A PNG or TIFF stored upright streams
// its rows into what is made of it, and takes about half.
constexpr std::uint64_t kSourcePixelBytes = 8;
constexpr std::uint64_t kRenderedPixelBytes = 4;
// Then, the source gone, the rendered picture and each copy as it is made:
// held, and what the encoder takes.
constexpr std::uint64_t kRenditionCopyBytes = 5;

// An animated WebP rendered as a GIF: its frames decoded into memory at 4
// bytes a pixel beside the decoder's canvas twice over (the frame drawn and
// the one before it), then held on white (4 bytes a pixel more); each
// copy's frames held for the next copy and buffered by the encoder, as a
// GIF picture's.
std::uint64_t animation_rendition_cost(const DecodeShape& shape,
                                       const std::vector<Dimensions>& sizes) {
  const std::uint64_t canvas = area(shape.width, shape.height, kGifPixelBytes);
  const std::uint64_t held = saturating_times(canvas, saturating_times(shape.frames, 2));
  const std::uint64_t copying = copies_bytes(
      sizes, saturating_plus(kGifEncodeBytes, saturating_times(shape.frames, 2 * kGifPixelBytes)));
  return saturating_plus(saturating_plus(held, saturating_times(canvas, 2)), copying);
}

// An animated PNG rendered as a GIF by ffmpeg: every frame held (3 bytes a
// pixel) until the palette is made of them all, beside the decoder's
// canvases and the filters' frames; then, ffmpeg gone, the GIF's copies
// made as a GIF picture's.
std::uint64_t png_animation_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  const std::uint64_t canvas = area(shape.width, shape.height, kGifPixelBytes);
  const std::uint64_t held = area(shape.width, shape.height, saturating_times(shape.frames, 3));
  const std::uint64_t child = saturating_plus(held, saturating_times(canvas, 4));
  DecodeShape gif = shape;
  gif.format = PictureFormat::kGif;
  return std::max(child, gif_cost(gif, sizes));
}

std::uint64_t rendition_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  if (shape.format == PictureFormat::kWebp && shape.frames > 1) {
    return animation_rendition_cost(shape, sizes);
  }
  if (shape.format == PictureFormat::kPng && shape.frames > 1) {
    return png_animation_cost(shape, sizes);
  }
  const std::uint64_t decoded = area(shape.width, shape.height, kSourcePixelBytes);
  const std::uint64_t rendered = area(shape.width, shape.height, kRenderedPixelBytes);
  const std::uint64_t copying = saturating_plus(rendered, copies_bytes(sizes, kRenditionCopyBytes));
  return std::max(saturating_plus(decoded, rendered), copying);
}

std::uint64_t jpeg_cost(const DecodeShape& shape, const std::vector<Dimensions>& sizes) {
  const std::uint64_t components =
      shape.components == 0 ? kMostComponents : std::min(shape.components, kMostComponents);
  const Dimensions need = needed_as_stored(sizes, shape.turned);
  const std::uint64_t shrink = static_cast<std::uint64_t>(
      jpeg_shrink(shape.width, shape.height, side(need.width), side(need.height)));
  const std::uint64_t shrunk =
      area((shape.width + shrink - 1) / shrink, (shape.height + shrink - 1) / shrink, components);
  const std::uint64_t decoding =
      saturating_plus(saturating_times(shrunk, 2), area(shape.width, kJpegRows, components));
  const std::uint64_t copying =
      saturating_plus(shrunk, copies_bytes(sizes, kJpegCopyBytes + 2 * components));
  const std::uint64_t scans =
      shape.multiple_scans ? area(shape.width, shape.height, 2 * components) : 0;
  return saturating_plus(scans, std::max(decoding, copying));
}

}  // namespace

DecodeShape decode_shape(const PictureClaim& claim, const HeaderFacts& facts) {
  DecodeShape shape;
  shape.format = facts.format;
  shape.width = claim.width;
  shape.height = claim.height;
  shape.frames = std::max<std::uint64_t>(1, claim.frames);
  if (!claim.known()) {
    shape.width = std::max(shape.width, side(facts.size.width));
    shape.height = std::max(shape.height, side(facts.size.height));
    shape.frames = std::max(shape.frames, facts.frames);
    return shape;
  }
  shape.components = claim.components;
  shape.multiple_scans = claim.scans != 1;
  const std::uint64_t width = side(facts.size.width), height = side(facts.size.height);
  if (width != height && width == claim.width && height == claim.height) shape.turned = false;
  if (width != height && width == claim.height && height == claim.width) shape.turned = true;
  return shape;
}

bool holds_animation(std::uint64_t width, std::uint64_t height, std::uint64_t frames) {
  return saturating_times(area(width, height, kGifPixelBytes), frames) <= kMaxHeldAnimation;
}

int jpeg_shrink(std::uint64_t width, std::uint64_t height, std::uint64_t need_width,
                std::uint64_t need_height) {
  int shrink = 8;
  const auto shrunk = [](std::uint64_t length, int by) {
    return (length + static_cast<std::uint64_t>(by) - 1) / static_cast<std::uint64_t>(by);
  };
  while (shrink > 1 &&
         (shrunk(width, shrink) < need_width || shrunk(height, shrink) < need_height)) {
    shrink /= 2;
  }
  return shrink;
}

Dimensions needed_as_stored(const std::vector<Dimensions>& sizes, std::optional<bool> turned) {
  Dimensions need{1, 1};
  for (const Dimensions size : sizes) {
    if (!turned) {
      const int longer = std::max(size.width, size.height);
      need = {std::max(need.width, longer), std::max(need.height, longer)};
    } else if (*turned) {
      need = {std::max(need.width, size.height), std::max(need.height, size.width)};
    } else {
      need = {std::max(need.width, size.width), std::max(need.height, size.height)};
    }
  }
  return need;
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
  if (rendered(shape.format)) return rendition_cost(shape, sizes);
  return shape.format == PictureFormat::kGif ? gif_cost(shape, sizes) : jpeg_cost(shape, sizes);
}

}  // namespace ombrelta::copymaker
