// The copy maker's reading of what a picture's first bytes claim, compared
// with a reference that walks the bytes as one string, and the pixel budget
// decided on that claim: it reads nothing past its bound, and refuses
// exactly the claims over the limit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "budget/picture_header.h"
#include "budget/pixel_budget.h"
#include "fuzz_check.h"

namespace {

using namespace ombrelta::copymaker;
using Format = PictureClaim::Format;

unsigned at(const std::string& s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// The JPEG walk on the whole string.
void reference_jpeg(const std::string& s, PictureClaim& claim) {
  std::size_t i = 2;
  for (;;) {
    while (i < s.size() && at(s, i) != 0xFF) ++i;
    while (i < s.size() && at(s, i) == 0xFF) ++i;
    if (i >= s.size()) return;
    const unsigned marker = at(s, i++);
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9 || marker == 0xDA || i + 2 > s.size()) return;
    const std::size_t length = at(s, i) << 8 | at(s, i + 1);
    if (length < 2) return;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 7 || i + 7 > s.size()) return;
      claim.height = at(s, i + 3) << 8 | at(s, i + 4);
      claim.width = at(s, i + 5) << 8 | at(s, i + 6);
      return;
    }
    i += length;
  }
}

// Skips sub-blocks from `i`; false when the string ends first.
bool reference_sub_blocks(const std::string& s, std::size_t& i) {
  for (;;) {
    if (i >= s.size()) return false;
    const std::size_t n = at(s, i++);
    if (n == 0) return true;
    i += n;
  }
}

std::size_t table(unsigned packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0; }

// One block from `i`, its first byte `block` read; false when the string
// ends inside it.
bool reference_block(const std::string& s, unsigned block, std::size_t& i, PictureClaim& claim) {
  if (block == 0x21) {
    if (i >= s.size()) return false;
    ++i;
    return reference_sub_blocks(s, i);
  }
  if (i + 9 > s.size()) return false;
  ++claim.frames;
  const auto le = [&](std::size_t k) { return at(s, i + k) | at(s, i + k + 1) << 8; };
  claim.width = std::max(claim.width, le(0) + le(4));
  claim.height = std::max(claim.height, le(2) + le(6));
  i += 9 + table(at(s, i + 8));
  if (i >= s.size()) return false;
  ++i;  // the LZW code size
  return reference_sub_blocks(s, i);
}

void reference_gif(const std::string& s, PictureClaim& claim) {
  if (s.size() < 13) return;
  claim.width = at(s, 6) | at(s, 7) << 8;
  claim.height = at(s, 8) | at(s, 9) << 8;
  std::size_t i = 13 + table(at(s, 10));
  for (;;) {
    if (i >= s.size()) return;
    const unsigned block = at(s, i++);
    if (block != 0x21 && block != 0x2C) return;
    if (!reference_block(s, block, i, claim)) {
      claim.cut = true;
      return;
    }
  }
}

PictureClaim reference(const std::string& s) {
  PictureClaim claim;
  if (s.size() >= 2 && at(s, 0) == 0xFF && at(s, 1) == 0xD8) {
    claim.format = Format::kJpeg;
    claim.frames = 1;
    reference_jpeg(s, claim);
  } else if (s.size() >= 6 && s.compare(0, 3, "GIF") == 0) {
    claim.format = Format::kGif;
    reference_gif(s, claim);
  }
  return claim;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  const unsigned char how = in.byte();
  const std::uint64_t limit = 1 + (static_cast<std::uint64_t>(in.byte()) << (how & 63));
  const std::string file = in.rest();

  bool in_bounds = true;
  const PictureClaim claim =
      read_picture_claim([&](std::uint64_t offset, char* into, std::size_t n) -> std::size_t {
        if (offset + n > kMaxClaimBytes) in_bounds = false;
        if (offset >= file.size()) return 0;
        const std::size_t got = std::min<std::size_t>(n, file.size() - offset);
        std::memcpy(into, file.data() + offset, got);
        return got;
      });
  FUZZ_CHECK(in_bounds, "a read past the bound");
  const PictureClaim expected = reference(file);
  FUZZ_CHECK(claim.format == expected.format && claim.width == expected.width &&
                 claim.height == expected.height && claim.frames == expected.frames &&
                 claim.cut == expected.cut,
             std::to_string(claim.width) + "x" + std::to_string(claim.height) + "*" +
                 std::to_string(claim.frames));

  const auto reason = refusal(claim, limit);
  const unsigned __int128 frame = static_cast<unsigned __int128>(claim.width) * claim.height;
  const bool over =
      frame > limit || frame * claim.frames > static_cast<unsigned __int128>(limit) * 10;
  FUZZ_CHECK(reason.has_value() == (over || claim.cut), reason.value_or("(within)"));
  if (over) {
    const std::string size = std::to_string(claim.width) + " x " + std::to_string(claim.height);
    FUZZ_CHECK(reason->find(size + " pixels, over the limit of ") != std::string::npos, *reason);
  }
  return 0;
}
