#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ombrelta::copymaker {

// What the first bytes of a picture claim of its size, read before any
// decode, whatever the file really holds.
struct PictureClaim {
  enum class Format { kUnknown, kJpeg, kGif };
  Format format = Format::kUnknown;
  // The pixels of one frame (a GIF's frames are each drawn on a canvas this
  // large); 0 x 0 when the header gives no size within the bytes read.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frames = 0;  // 1 for a JPEG
  // A GIF whose file ends inside a block, its last frame not whole: decoders
  // would show what there is without a word.
  bool cut = false;
};

// Reads up to `n` bytes at `offset` into `into`; fewer only at the end of the
// file (or on a read error).
using ReadAt = std::function<std::size_t(std::uint64_t offset, char* into, std::size_t n)>;

// At most this many bytes of a picture are looked at for its claim.
inline constexpr std::uint64_t kMaxClaimBytes = 64 << 20;

// The claim of a JPEG (its first frame header, SOF0 to SOF15) or a GIF (its
// logical screen, grown to hold every image descriptor, and the number of
// those), reading no more than kMaxClaimBytes; a GIF's frames beyond are not
// counted.
PictureClaim read_picture_claim(const ReadAt& read);

}  // namespace ombrelta::copymaker
