// What a JPEG claims: the size of its frame and the number of its scans.
#include <algorithm>
#include <cstring>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

namespace {

// The markers that start a frame: SOF0 to SOF15 but DHT (C4), JPG (C8) and
// DAC (CC).
bool frame_marker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, with no length: TEM, RST0 to RST7 and SOI.
bool standalone_marker(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// The offset of the next 0xFF from `offset`, searched a buffer at a time;
// false when the file ends first.
bool find_ff(ClaimBytes& bytes, std::uint64_t& offset) {
  for (;;) {
    const std::span<const std::uint8_t> at_hand = bytes.from(offset);
    if (at_hand.empty()) return false;
    const void* found = std::memchr(at_hand.data(), 0xFF, at_hand.size());
    if (found != nullptr) {
      offset += static_cast<const std::uint8_t*>(found) - at_hand.data();
      return true;
    }
    offset += at_hand.size();
  }
}

}  // namespace

// Bytes between segments, and the entropy-coded data of each scan, are
// passed over up to the next marker: a 0xFF (or several) followed by
// anything but a stuffed 0x00 or a restart marker.
void read_jpeg_claim(ClaimBytes& bytes, PictureClaim& claim) {
  std::uint64_t offset = 2;
  bool framed = false;
  for (;;) {
    if (!find_ff(bytes, offset)) return;
    std::uint8_t marker = 0xFF;
    while (marker == 0xFF) {
      if (!bytes.read(++offset, &marker, 1)) return;
    }
    ++offset;
    if (marker == 0x00 || standalone_marker(marker)) continue;
    if (marker == 0xD9) return;  // the end of the image
    std::uint8_t length[2];
    if (!bytes.read(offset, length, 2)) return;
    const std::uint32_t size = big16(length);
    if (size < 2) return;
    if (marker == 0xDA) {
      if (!framed) return;  // no decoder reads a scan before its frame
      ++claim.scans;
    } else if (frame_marker(marker) && !framed) {
      std::uint8_t frame[5];  // precision, height, width
      if (size < 2 + 5 || !bytes.read(offset + 2, frame, 5)) return;
      claim.height = big16(frame + 1);
      claim.width = big16(frame + 3);
      std::uint8_t components = 0;
      if (size >= 2 + 6 && bytes.read(offset + 2 + 5, &components, 1)) {
        claim.components = components;
      }
      framed = true;
    }
    offset += size;
  }
}

}  // namespace ombrelta::copymaker
