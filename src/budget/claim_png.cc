// What a PNG claims: the size in its IHDR and an APNG's frames in acTL.
#include <algorithm>
#include <cstring>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

// Each chunk is its length, its type, its data and a CRC; acTL comes before
// the first IDAT, where the reader stops.
void read_png_claim(ClaimBytes& bytes, PictureClaim& claim) {
  std::uint64_t offset = 8;
  std::uint8_t header[8 + 13];  // length, type, and IHDR's width and height...
  if (!bytes.read(offset, header, sizeof header) || std::memcmp(header + 4, "IHDR", 4) != 0) {
    return;
  }
  claim.width = big32(header + 8);
  claim.height = big32(header + 12);
  claim.frames = 1;
  offset += 12 + big32(header);
  for (;;) {
    if (!bytes.read(offset, header, 8)) return;
    const std::uint32_t length = big32(header);
    if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0) return;
    if (std::memcmp(header + 4, "acTL", 4) == 0) {
      std::uint8_t frames[4];
      if (length < 8 || !bytes.read(offset + 8, frames, 4)) return;
      // A file may hold more than one: the most frames any of them says.
      claim.frames = std::max<std::uint64_t>(claim.frames, big32(frames));
    }
    offset += 12 + static_cast<std::uint64_t>(length);
  }
}

}  // namespace ombrelta::copymaker
