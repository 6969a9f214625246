// What a GIF claims: the canvas its frames are drawn on, and its frames.
#include <algorithm>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

namespace {

// Passes over a GIF's data sub-blocks, up to the empty one that ends them.
bool skip_sub_blocks(ClaimCursor& in) {
  for (;;) {
    std::uint8_t size = 0;
    if (!in.next(size)) return false;
    if (size == 0) return true;
    in.skip(size);
  }
}

std::uint64_t colour_table_bytes(std::uint8_t packed) {
  return (packed & 0x80) != 0 ? 3u << ((packed & 0x07) + 1) : 0;
}

// One block after the logical screen: an extension, or an image descriptor
// that counts a frame and grows the canvas to hold it. False when the file
// ends inside it.
bool read_block(ClaimCursor& in, std::uint8_t block, PictureClaim& claim) {
  if (block == 0x21) {
    std::uint8_t label = 0;
    return in.next(label) && skip_sub_blocks(in);
  }
  std::uint8_t image[9];  // left, top, width, height, packed
  if (!in.take(image, 9)) return false;
  ++claim.frames;
  claim.width = std::max(claim.width, little16(image) + little16(image + 4));
  claim.height = std::max(claim.height, little16(image + 2) + little16(image + 6));
  in.skip(colour_table_bytes(image[8]));
  std::uint8_t code_size = 0;
  return in.next(code_size) && skip_sub_blocks(in);
}

}  // namespace

// The logical screen, then each block up to the trailer.
void read_gif_claim(ClaimBytes& bytes, PictureClaim& claim) {
  ClaimCursor in(bytes, 6);
  std::uint8_t screen[7];
  if (!in.take(screen, 7)) return;
  claim.width = little16(screen);
  claim.height = little16(screen + 2);
  in.skip(colour_table_bytes(screen[4]));
  for (;;) {
    std::uint8_t block = 0;
    if (!in.next(block)) return;
    if (block != 0x21 && block != 0x2C) return;  // the trailer, or what no decoder reads past
    if (!read_block(in, block, claim)) {
      claim.cut = !bytes.spent();
      return;
    }
  }
}

}  // namespace ombrelta::copymaker
