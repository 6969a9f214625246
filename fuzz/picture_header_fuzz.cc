// The budget's reading of what a picture's first bytes claim (JPEG and GIF
// compared with a reference that walks the bytes as one string; PNG, WebP,
// TIFF, HEIF and AVIF held to the same properties), and the budget decided
// on that claim: it fetches no more than its bound, refuses exactly the
// claims over the limit, and a claim from a window too small for the
// header says it stopped early, never refusing what the whole header
// allows.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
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

// The JPEG walk on the whole string: the first frame header, then the
// scans up to EOI.
void reference_jpeg(const std::string& s, PictureClaim& claim) {
  std::size_t i = 2;
  bool framed = false;
  for (;;) {
    while (i < s.size() && at(s, i) != 0xFF) ++i;
    while (i < s.size() && at(s, i) == 0xFF) ++i;
    if (i >= s.size()) return;
    const unsigned marker = at(s, i++);
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9 || i + 2 > s.size()) return;
    const std::size_t length = at(s, i) << 8 | at(s, i + 1);
    if (length < 2) return;
    if (marker == 0xDA) {
      if (!framed) return;
      ++claim.scans;
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC && !framed) {
      if (length < 7 || i + 7 > s.size()) return;
      claim.height = at(s, i + 3) << 8 | at(s, i + 4);
      claim.width = at(s, i + 5) << 8 | at(s, i + 6);
      framed = true;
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

// The claim of `file`, fetching no more than `budget` bytes; `fetched` says
// how many it did.
PictureClaim claim_within(const std::string& file, std::uint64_t budget, std::uint64_t& fetched) {
  fetched = 0;
  return read_picture_claim(
      [&](std::uint64_t offset, char* into, std::size_t n) -> std::size_t {
        if (offset >= file.size()) return 0;
        const std::size_t got = std::min<std::size_t>(n, file.size() - offset);
        std::memcpy(into, file.data() + offset, got);
        fetched += got;
        return got;
      },
      budget);
}

std::string text(const PictureClaim& c) {
  return std::to_string(static_cast<int>(c.format)) + ":" + std::to_string(c.width) + "x" +
         std::to_string(c.height) + "*" + std::to_string(c.frames) + " scans " +
         std::to_string(c.scans) + (c.cut ? " cut" : "") + (c.stopped_early ? " early" : "");
}

bool same(const PictureClaim& a, const PictureClaim& b) {
  return a.format == b.format && a.width == b.width && a.height == b.height &&
         a.frames == b.frames && a.scans == b.scans && a.cut == b.cut &&
         a.stopped_early == b.stopped_early;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  const unsigned char how = in.byte();
  const std::uint64_t limit = 1 + (static_cast<std::uint64_t>(in.byte()) << (how & 63));
  const std::uint64_t window = 1 + in.byte() * 17u;
  const std::string file = in.rest();

  std::uint64_t fetched = 0;
  const PictureClaim claim = claim_within(file, kMaxClaimBytes, fetched);
  FUZZ_CHECK(!claim.stopped_early, "a whole file of 4 KB stopped early: " + text(claim));
  if (claim.format == Format::kJpeg || claim.format == Format::kGif ||
      claim.format == Format::kUnknown) {
    const PictureClaim expected = reference(file);
    FUZZ_CHECK(same(claim, expected), text(claim) + " for " + text(expected));
  }

  const auto reason = refusal(claim, limit);
  const unsigned __int128 frame = static_cast<unsigned __int128>(claim.width) * claim.height;
  // The limit of all frames stops at the largest count there is, as the
  // budget's own arithmetic does.
  const unsigned __int128 all_frames = std::min<unsigned __int128>(
      static_cast<unsigned __int128>(limit) * 10, std::numeric_limits<std::uint64_t>::max());
  const bool over = frame > limit || frame * claim.frames > all_frames;
  FUZZ_CHECK(reason.has_value() == (over || claim.scans > kMaxScans || claim.cut),
             reason.value_or("(within)"));
  if (over) {
    const std::string size = std::to_string(claim.width) + " x " + std::to_string(claim.height);
    FUZZ_CHECK(reason->find(size + " pixels, over the limit of ") != std::string::npos, *reason);
  }

  // The same file through a small window: a claim it completes is the
  // whole one; else it says it stopped early, holds no more than the whole
  // claim, and refuses nothing the whole claim would not.
  const PictureClaim seen = claim_within(file, window, fetched);
  FUZZ_CHECK(fetched <= window, std::to_string(fetched) + " bytes fetched");
  if (!seen.stopped_early) {
    FUZZ_CHECK(same(seen, claim), text(seen) + " through the window, " + text(claim) + " whole");
  } else {
    FUZZ_CHECK(!seen.known() && !seen.cut, text(seen));
    // A whole file cut short is refused for that, and one that gives no
    // size has its size read by the image library: whatever the window saw.
    if (!claim.cut && claim.known()) {
      FUZZ_CHECK(seen.width <= claim.width && seen.height <= claim.height &&
                     seen.frames <= claim.frames && seen.scans <= claim.scans,
                 text(seen) + " through the window, " + text(claim) + " whole");
      FUZZ_CHECK(!over_budget(seen, limit) || over_budget(claim, limit), text(seen));
    }
  }
  return 0;
}
