// What a TIFF claims: the size of its pages and how many there are.
#include <algorithm>
#include <unordered_set>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

namespace {

// Past this many pages the reader stops counting, as if its budget were
// spent: the pages it remembers, to find a loop in the chain, stay few.
constexpr std::uint64_t kMostPages = 1 << 16;

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kLong8 = 16;

// The layout of a classic TIFF (4-byte offsets, 12-byte entries) or a
// BigTIFF (8-byte offsets, 20-byte entries), in either byte order.
struct Layout {
  bool big_endian = false;
  bool big_tiff = false;

  std::uint64_t number(const std::uint8_t* b, int size) const {
    switch (size) {
      case 2: return big_endian ? big16(b) : little16(b);
      case 4: return big_endian ? big32(b) : little32(b);
      default: return big_endian ? big64(b) : little64(b);
    }
  }
  int offset_size() const { return big_tiff ? 8 : 4; }
  int count_size() const { return big_tiff ? 8 : 2; }
  int entry_size() const { return big_tiff ? 20 : 12; }
};

// The value of an entry holding one number of type SHORT, LONG or LONG8;
// 0 for anything else.
std::uint64_t entry_value(const Layout& layout, const std::uint8_t* entry) {
  const std::uint64_t type = layout.number(entry + 2, 2);
  const std::uint64_t count = layout.number(entry + 4, layout.big_tiff ? 8 : 4);
  const std::uint8_t* value = entry + (layout.big_tiff ? 12 : 8);
  if (count == 0) return 0;
  if (type == kShort) return layout.number(value, 2);
  if (type == kLong) return layout.number(value, 4);
  if (type == kLong8 && layout.big_tiff) return layout.number(value, 8);
  return 0;
}

std::uint32_t clamped(std::uint64_t n) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

// One IFD at `offset`: its page's size grows the claim; the offset of the
// next IFD, 0 at the end of the chain. False when the file ends first.
bool read_ifd(ClaimBytes& bytes, const Layout& layout, std::uint64_t& offset, PictureClaim& claim) {
  std::uint8_t field[20];
  if (!bytes.read(offset, field, layout.count_size())) return false;
  const std::uint64_t entries = layout.number(field, layout.count_size());
  std::uint64_t at = offset + layout.count_size();
  std::uint64_t width = 0, height = 0;
  for (std::uint64_t i = 0; i < entries; ++i, at += layout.entry_size()) {
    if (!bytes.read(at, field, layout.entry_size())) return false;
    const std::uint64_t tag = layout.number(field, 2);
    // A tag given twice is taken at its larger value, whichever a decoder keeps.
    if (tag == kImageWidth) width = std::max(width, entry_value(layout, field));
    if (tag == kImageLength) height = std::max(height, entry_value(layout, field));
  }
  if (!bytes.read(at, field, layout.offset_size())) return false;
  offset = layout.number(field, layout.offset_size());
  ++claim.frames;
  claim.width = std::max(claim.width, clamped(width));
  claim.height = std::max(claim.height, clamped(height));
  return true;
}

}  // namespace

// The chain of IFDs from the header's first offset; an offset met before
// ends it, as a loop would never end.
void read_tiff_claim(ClaimBytes& bytes, PictureClaim& claim) {
  std::uint8_t header[16];
  if (!bytes.read(0, header, 8)) return;
  Layout layout;
  layout.big_endian = header[0] == 'M';
  layout.big_tiff = layout.number(header + 2, 2) == 43;
  std::uint64_t offset = layout.number(header + 4, 4);
  if (layout.big_tiff) {
    if (layout.number(header + 4, 2) != 8 || !bytes.read(8, header + 8, 8)) return;
    offset = layout.number(header + 8, 8);
  }
  std::unordered_set<std::uint64_t> seen;
  while (offset != 0 && seen.insert(offset).second) {
    if (claim.frames == kMostPages) {
      claim.stopped_early = true;
      return;
    }
    if (!read_ifd(bytes, layout, offset, claim)) {
      claim.cut = !bytes.spent();
      return;
    }
  }
}

}  // namespace ombrelta::copymaker
