#pragma once

#include <cstddef>
#include <cstdint>

#include "budget/claim_bytes.h"

namespace ombrelta::copymaker {

// What the first bytes of a picture claim of its size, read before any
// decode, whatever the file really holds.
struct PictureClaim {
  enum class Format { kUnknown, kJpeg, kGif, kPng, kWebp, kTiff, kHeif, kAvif };
  Format format = Format::kUnknown;
  // The pixels of one frame (a GIF's frames are each drawn on a canvas this
  // large, a TIFF's pages are taken at the largest); 0 x 0 when the header
  // gives no size within the bytes read.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frames = 0;  // 1 for a JPEG, a still picture or a HEIF's primary image
  // A file that ends inside a block the reader walks, its last frame not
  // whole: decoders would show what there is without a word.
  bool cut = false;
  // The reader stopped at the end of the bytes it may read, before the
  // picture's end: what it saw is a least, and the picture's size and
  // frames are unknown (a canvas may grow, frames may follow).
  bool stopped_early = false;
  // A JPEG's scans up to its end (a progressive one is drawn again for each).
  std::uint64_t scans = 0;
  // A JPEG's colour components (1 grey, 3 colour, 4 CMYK); 0 when not read.
  std::uint32_t components = 0;

  // True when the size and frames are the picture's own: its header was
  // read to its end.
  bool known() const { return !stopped_early && width != 0 && height != 0; }
};

// At most this many bytes of a picture are fetched for its claim.
inline constexpr std::uint64_t kMaxClaimBytes = 64 << 20;

// The claim of a JPEG (its first frame header, SOF0 to SOF15, and its scans
// up to the end of the image), a GIF (its logical screen, grown to hold
// every image descriptor, and the number of those), a PNG, a WebP, a TIFF,
// a HEIF or an AVIF (see claim_formats.h), fetching no more than `budget`
// bytes.
PictureClaim read_picture_claim(const ReadAt& read, std::uint64_t budget = kMaxClaimBytes);

}  // namespace ombrelta::copymaker
