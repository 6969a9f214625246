// What a WebP claims: its canvas and its frames.
#include <algorithm>
#include <cstring>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

namespace {

void grow(PictureClaim& claim, std::uint64_t width, std::uint64_t height) {
  claim.width = static_cast<std::uint32_t>(std::max<std::uint64_t>(claim.width, width));
  claim.height = static_cast<std::uint32_t>(std::max<std::uint64_t>(claim.height, height));
}

// The size of a lossy (VP8) or lossless (VP8L) image from the first bytes
// of its chunk; false when they are not such a header.
bool image_size(const std::uint8_t* data, bool lossless, std::uint32_t& width,
                std::uint32_t& height) {
  if (lossless) {
    if (data[0] != 0x2F) return false;
    const std::uint32_t bits = little32(data + 1);
    width = (bits & 0x3FFF) + 1;
    height = ((bits >> 14) & 0x3FFF) + 1;
    return true;
  }
  if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return false;
  width = little16(data + 6) & 0x3FFF;
  height = little16(data + 8) & 0x3FFF;
  return true;
}

}  // namespace

// The chunks of the RIFF file, each its type, its size and its data padded
// to an even size, up to the size the RIFF header gives. A file that ends
// before then is cut short.
void read_webp_claim(ClaimBytes& bytes, PictureClaim& claim) {
  std::uint8_t riff[12];
  if (!bytes.read(0, riff, sizeof riff) || std::memcmp(riff + 8, "WEBP", 4) != 0) return;
  const std::uint64_t end = 8 + static_cast<std::uint64_t>(little32(riff + 4));
  std::uint64_t offset = 12;
  std::uint64_t frames = 0;
  bool image = false;
  const auto read = [&](std::uint64_t at, std::uint8_t* into, std::size_t n) {
    if (bytes.read(at, into, n)) return true;
    claim.cut = !bytes.spent();
    return false;
  };
  while (offset + 8 <= end) {
    std::uint8_t chunk[8 + 16];
    if (!read(offset, chunk, 8)) break;
    const std::uint32_t size = little32(chunk + 4);
    const std::uint8_t* data = chunk + 8;
    const bool lossy = std::memcmp(chunk, "VP8 ", 4) == 0;
    if (std::memcmp(chunk, "VP8X", 4) == 0 && size >= 10) {
      if (!read(offset + 8, chunk + 8, 10)) break;
      grow(claim, little24(data + 4) + 1ull, little24(data + 7) + 1ull);
    } else if (std::memcmp(chunk, "ANMF", 4) == 0 && size >= 16) {
      if (!read(offset + 8, chunk + 8, 16)) break;
      ++frames;
      grow(claim, 2ull * little24(data) + little24(data + 6) + 1,
           2ull * little24(data + 3) + little24(data + 9) + 1);
    } else if ((lossy && size >= 10) || (std::memcmp(chunk, "VP8L", 4) == 0 && size >= 5)) {
      if (!read(offset + 8, chunk + 8, lossy ? 10 : 5)) break;
      std::uint32_t width = 0, height = 0;
      if (image_size(data, !lossy, width, height)) {
        grow(claim, width, height);
        image = true;
      }
    }
    offset += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    // The last chunk must end within the file too.
    std::uint8_t last = 0;
    if (offset >= end && !read(std::min(offset, end) - 1, &last, 1)) break;
  }
  claim.frames = frames != 0 ? frames : image ? 1 : 0;
}

}  // namespace ombrelta::copymaker
