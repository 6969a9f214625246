// What a HEIF or AVIF claims: the size of its primary image.
#include <algorithm>
#include <cstring>
#include <vector>

#include "budget/claim_formats.h"

namespace ombrelta::copymaker {

namespace {

// A box: its type, where its contents start and where it ends.
struct Box {
  char type[4] = {};
  std::uint64_t body = 0;
  std::uint64_t end = 0;
  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The box at `offset`, within a parent ending at `limit`; false when the
// file ends first or the box does not fit its parent.
bool read_box(ClaimBytes& bytes, std::uint64_t offset, std::uint64_t limit, Box& box) {
  std::uint8_t header[16];
  if (offset > limit || limit - offset < 8 || !bytes.read(offset, header, 8)) return false;
  std::memcpy(box.type, header + 4, 4);
  std::uint64_t size = big32(header);
  box.body = offset + 8;
  if (size == 1) {
    if (limit - offset < 16 || !bytes.read(offset + 8, header + 8, 8)) return false;
    size = big64(header + 8);
    box.body = offset + 16;
  } else if (size == 0) {
    size = limit - offset;  // up to the end of its parent, or of the file
  }
  if (size < box.body - offset || size > limit - offset) return false;
  box.end = offset + size;
  return true;
}

// Calls `each(box)` for each box from `offset` up to `limit`, until it
// returns false; false when a box cannot be read.
template <typename Each>
bool for_each_box(ClaimBytes& bytes, std::uint64_t offset, std::uint64_t limit, Each each) {
  Box box;
  while (offset < limit) {
    if (!read_box(bytes, offset, limit, box)) return false;
    if (!each(box)) return true;
    offset = box.end;
  }
  return true;
}

// An item ID of 2 bytes in version 0 of a box, else of 4.
std::uint32_t item_id(const std::uint8_t* b, bool wide) { return wide ? big32(b) : big16(b); }

// The boxes of meta this reader looks into.
struct Meta {
  bool has_primary = false;
  std::uint32_t primary = 0;
  Box iinf, iprp, iloc, idat;
};

class HeifReader {
 public:
  HeifReader(ClaimBytes& bytes, PictureClaim& claim) : bytes_(bytes), claim_(claim) {}

  // The meta box: what can be read of it.
  void read_meta(const Box& meta_box) {
    Meta meta;
    const bool whole = for_each_box(bytes_, meta_box.body + 4, meta_box.end, [&](const Box& box) {
      if (box.is("pitm")) {
        std::uint8_t b[8];
        if (!bytes_.read(box.body, b, 1) || !bytes_.read(box.body, b, b[0] == 0 ? 6 : 8)) {
          return false;
        }
        meta.has_primary = true;
        meta.primary = item_id(b + 4, b[0] != 0);
      }
      if (box.is("iinf")) meta.iinf = box;
      if (box.is("iprp")) meta.iprp = box;
      if (box.is("iloc")) meta.iloc = box;
      if (box.is("idat")) meta.idat = box;
      return true;
    });
    if (!whole || !meta.has_primary) return;
    claim_.frames = 1;
    bool grid = false;
    if (!primary_is_grid(meta, grid) || !read_properties(meta)) return;
    if (grid) read_grid(meta);
  }

 private:
  // Whether the primary item's type, in its infe, is "grid".
  bool primary_is_grid(const Meta& meta, bool& grid) {
    if (meta.iinf.end == 0) return true;
    std::uint8_t b[4];
    if (!bytes_.read(meta.iinf.body, b, 1)) return false;
    const std::uint64_t first = meta.iinf.body + 4 + (b[0] == 0 ? 2 : 4);
    bool read = true;  // a box that cannot be read is no answer
    const bool whole = for_each_box(bytes_, first, meta.iinf.end, [&](const Box& box) {
      std::uint8_t e[14];
      if (!box.is("infe")) return true;
      if (!bytes_.read(box.body, e, 1)) return read = false;
      if (e[0] < 2) return true;
      const bool wide = e[0] >= 3;
      if (!bytes_.read(box.body, e, wide ? 14 : 12)) return read = false;
      if (item_id(e + 4, wide) != meta.primary) return true;
      grid = std::memcmp(e + (wide ? 10 : 8), "grid", 4) == 0;
      return false;
    });
    return whole && read;
  }

  // The property indices the ipma boxes give the primary item.
  bool primary_properties(const Box& ipma, std::uint32_t primary,
                          std::vector<std::uint32_t>& indices) {
    std::uint8_t b[8];
    if (!bytes_.read(ipma.body, b, 8)) return false;
    const bool wide_id = b[0] >= 1;
    const bool wide_index = (b[3] & 1) != 0;
    const std::uint32_t entries = big32(b + 4);
    std::uint64_t at = ipma.body + 8;
    for (std::uint32_t i = 0; i < entries && at < ipma.end; ++i) {
      if (!bytes_.read(at, b, wide_id ? 5 : 3)) return false;
      const std::uint32_t id = item_id(b, wide_id);
      const std::uint32_t count = b[wide_id ? 4 : 2];
      at += wide_id ? 5 : 3;
      for (std::uint32_t k = 0; k < count; ++k, at += wide_index ? 2 : 1) {
        if (id != primary) continue;
        if (!bytes_.read(at, b, wide_index ? 2 : 1)) return false;
        indices.push_back(wide_index ? big16(b) & 0x7FFF : b[0] & 0x7F);
      }
    }
    return true;
  }

  // The ispe properties of the primary item (its image spatial extents).
  bool read_properties(const Meta& meta) {
    if (meta.iprp.end == 0) return true;
    std::vector<std::uint32_t> indices;
    Box ipco;
    // An ipma that cannot be read to its end is no answer either: what a
    // part of it gives may not be what the whole gives.
    bool read = true;
    const bool whole = for_each_box(bytes_, meta.iprp.body, meta.iprp.end, [&](const Box& box) {
      if (box.is("ipco")) ipco = box;
      if (box.is("ipma") && !primary_properties(box, meta.primary, indices)) return read = false;
      return true;
    });
    if (!whole || !read) return false;
    if (ipco.end == 0 || indices.empty()) return true;
    std::uint32_t index = 0;
    return for_each_box(bytes_, ipco.body, ipco.end, [&](const Box& box) {
      ++index;
      if (!box.is("ispe") || std::find(indices.begin(), indices.end(), index) == indices.end()) {
        return true;
      }
      std::uint8_t b[12];
      if (!bytes_.read(box.body, b, 12)) return false;
      claim_.width = std::max(claim_.width, big32(b + 4));
      claim_.height = std::max(claim_.height, big32(b + 8));
      return true;
    });
  }

  // Where the primary item's data starts, from iloc: its first extent, in
  // the file or in idat.
  bool primary_data(const Meta& meta, std::uint64_t& offset) {
    std::uint8_t b[16];
    if (meta.iloc.end == 0 || !bytes_.read(meta.iloc.body, b, 8)) return false;
    const int version = b[0];
    const int offset_size = b[4] >> 4, length_size = b[4] & 15, base_size = b[5] >> 4;
    const int index_size = version >= 1 ? b[5] & 15 : 0;
    const bool wide = version >= 2;
    const std::uint32_t items = wide ? big32(b + 6) : big16(b + 6);
    std::uint64_t at = meta.iloc.body + (wide ? 10 : 8);
    const auto number = [&](int size, std::uint64_t& value) {
      std::uint8_t n[8] = {};
      if (size != 0 && size != 4 && size != 8) return false;
      if (!bytes_.read(at, n, size)) return false;
      value = size == 8 ? big64(n) : size == 4 ? big32(n) : 0;
      at += size;
      return true;
    };
    for (std::uint32_t i = 0; i < items && at < meta.iloc.end; ++i) {
      if (!bytes_.read(at, b, wide ? 4 : 2)) return false;
      const std::uint32_t id = item_id(b, wide);
      at += wide ? 4 : 2;
      int method = 0;
      if (version >= 1) {
        if (!bytes_.read(at, b, 2)) return false;
        method = b[1] & 15;
        at += 2;
      }
      at += 2;  // data_reference_index
      std::uint64_t base = 0, extent = 0, length = 0, index = 0;
      if (!number(base_size, base) || !bytes_.read(at, b, 2)) return false;
      const std::uint32_t extents = big16(b);
      at += 2;
      for (std::uint32_t k = 0; k < extents; ++k) {
        if (!number(index_size, index) || !number(offset_size, extent) ||
            !number(length_size, length)) {
          return false;
        }
        if (id != meta.primary || k != 0) continue;
        if (method == 1 && meta.idat.end == 0) return false;
        offset = (method == 1 ? meta.idat.body : 0) + base + extent;
        return method == 0 || method == 1;
      }
    }
    return false;
  }

  // A grid's own size: version, flags, rows and columns, then its output
  // width and height of 2 bytes each, or 4 when its flags say so.
  void read_grid(const Meta& meta) {
    std::uint64_t offset = 0;
    std::uint8_t b[12];
    if (!primary_data(meta, offset) || !bytes_.read(offset, b, 4)) return;
    const bool wide = (b[1] & 1) != 0;
    if (!bytes_.read(offset + 4, b + 4, wide ? 8 : 4)) return;
    claim_.width = std::max(claim_.width, wide ? big32(b + 4) : big16(b + 4));
    claim_.height = std::max(claim_.height, wide ? big32(b + 8) : big16(b + 6));
  }

  ClaimBytes& bytes_;
  PictureClaim& claim_;
};

}  // namespace

// The top-level boxes: the meta box holds what is claimed; a box that ends
// past the end of the file (its media data cut) makes the file cut short.
void read_heif_claim(ClaimBytes& bytes, PictureClaim& claim) {
  HeifReader reader(bytes, claim);
  std::uint64_t offset = 0;
  std::uint8_t byte = 0;
  while (bytes.read(offset, &byte, 1)) {
    Box box;
    if (!read_box(bytes, offset, UINT64_MAX, box)) return;
    if (box.end != UINT64_MAX && !bytes.read(box.end - 1, &byte, 1)) {
      claim.cut = !bytes.spent();
      return;
    }
    if (box.is("meta")) reader.read_meta(box);
    if (box.end == UINT64_MAX) return;
    offset = box.end;
  }
}

}  // namespace ombrelta::copymaker
