#include "budget/picture_header.h"

#include <algorithm>
#include <array>

namespace ombrelta::copymaker {

namespace {

// The bytes of a picture read forward through a window of its own, with no
// more than kMaxClaimBytes read in all.
class Cursor {
 public:
  explicit Cursor(const ReadAt& read) : read_(read) {}

  // The next byte; nothing at the end of the file or of what may be read.
  bool next(std::uint8_t& byte) {
    if (at_ == filled_ && !fill()) return false;
    byte = window_[at_++];
    ++offset_;
    return true;
  }

  // The next `n` bytes; false when the file ends first.
  bool take(std::uint8_t* into, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!next(into[i])) return false;
    }
    return true;
  }

  // True when the last byte asked for lay past the end of the file, not
  // past the bytes that may be read.
  bool at_end_of_file() const { return offset_ < kMaxClaimBytes; }

  bool skip(std::uint64_t n) {
    const std::uint64_t buffered = filled_ - at_;
    if (n <= buffered) {
      at_ += static_cast<std::size_t>(n);
      offset_ += n;
      return true;
    }
    offset_ += n;
    at_ = filled_ = 0;
    return offset_ <= kMaxClaimBytes;
  }

 private:
  bool fill() {
    if (offset_ >= kMaxClaimBytes) return false;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), kMaxClaimBytes - offset_));
    filled_ = std::min(read_(offset_, reinterpret_cast<char*>(window_.data()), want), want);
    at_ = 0;
    return filled_ > 0;
  }

  const ReadAt& read_;
  std::array<std::uint8_t, 64 * 1024> window_{};
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t offset_ = 0;  // of the next byte in the file
};

std::uint32_t big_endian(const std::uint8_t* b) { return (b[0] << 8) | b[1]; }
std::uint32_t little_endian(const std::uint8_t* b) { return b[0] | (b[1] << 8); }

// The markers that start a frame: SOF0 to SOF15 but DHT (C4), JPG (C8) and
// DAC (CC).
bool frame_marker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, with no length: TEM and RST0 to RST7.
bool standalone_marker(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Walks the segments after SOI, as a JPEG decoder does, up to the first frame
// header; bytes between segments are passed over up to the next 0xFF.
void read_jpeg(Cursor& in, PictureClaim& claim) {
  for (;;) {
    std::uint8_t byte = 0;
    do {
      if (!in.next(byte)) return;
    } while (byte != 0xFF);
    do {
      if (!in.next(byte)) return;
    } while (byte == 0xFF);
    const std::uint8_t marker = byte;
    if (marker == 0x00 || standalone_marker(marker)) continue;
    if (marker == 0xD8) continue;
    if (marker == 0xD9 || marker == 0xDA) return;  // the image ends, or its data starts, sizeless
    std::uint8_t length[2];
    if (!in.take(length, 2)) return;
    const std::uint32_t size = big_endian(length);
    if (size < 2) return;
    if (frame_marker(marker)) {
      std::uint8_t frame[5];  // precision, height, width
      if (size < 2 + 5 || !in.take(frame, 5)) return;
      claim.height = big_endian(frame + 1);
      claim.width = big_endian(frame + 3);
      return;
    }
    if (!in.skip(size - 2)) return;
  }
}

// Passes over a GIF's data sub-blocks, up to the empty one that ends them.
bool skip_sub_blocks(Cursor& in) {
  for (;;) {
    std::uint8_t size = 0;
    if (!in.next(size)) return false;
    if (size == 0) return true;
    if (!in.skip(size)) return false;
  }
}

std::uint64_t colour_table_bytes(std::uint8_t packed) {
  return (packed & 0x80) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
}

// One block after the logical screen: an extension, or an image descriptor
// that counts a frame and grows the canvas to hold it. False when the file
// ends inside it.
bool read_gif_block(Cursor& in, std::uint8_t block, PictureClaim& claim) {
  if (block == 0x21) {
    std::uint8_t label = 0;
    return in.next(label) && skip_sub_blocks(in);
  }
  std::uint8_t image[9];  // left, top, width, height, packed
  if (!in.take(image, 9)) return false;
  ++claim.frames;
  claim.width = std::max(claim.width, little_endian(image) + little_endian(image + 4));
  claim.height = std::max(claim.height, little_endian(image + 2) + little_endian(image + 6));
  std::uint8_t code_size = 0;
  return in.skip(colour_table_bytes(image[8])) && in.next(code_size) && skip_sub_blocks(in);
}

// The logical screen, then each block up to the trailer.
void read_gif(Cursor& in, PictureClaim& claim) {
  std::uint8_t screen[7];
  if (!in.take(screen, 7)) return;
  claim.width = little_endian(screen);
  claim.height = little_endian(screen + 2);
  if (!in.skip(colour_table_bytes(screen[4]))) return;
  for (;;) {
    std::uint8_t block = 0;
    if (!in.next(block)) return;
    if (block != 0x21 && block != 0x2C) return;  // the trailer, or what no decoder reads past
    if (!read_gif_block(in, block, claim)) {
      claim.cut = in.at_end_of_file();
      return;
    }
  }
}

}  // namespace

PictureClaim read_picture_claim(const ReadAt& read) {
  PictureClaim claim;
  Cursor in(read);
  std::uint8_t start[6];
  if (!in.take(start, 2)) return claim;
  if (start[0] == 0xFF && start[1] == 0xD8) {
    claim.format = PictureClaim::Format::kJpeg;
    claim.frames = 1;
    read_jpeg(in, claim);
    return claim;
  }
  if (!in.take(start + 2, 4)) return claim;
  // The GIF decoder takes any version after the signature.
  if (start[0] == 'G' && start[1] == 'I' && start[2] == 'F') {
    claim.format = PictureClaim::Format::kGif;
    read_gif(in, claim);
  }
  return claim;
}

}  // namespace ombrelta::copymaker
