// What the headers of PNG, WebP, TIFF, HEIF and AVIF pictures claim: made-up
// byte strings of each, whole, cut and lying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "budget/picture_header.h"

namespace ombrelta::copymaker {
namespace {

using Format = PictureClaim::Format;

// The reader copies at most n bytes from offset, fewer near the end and none past it, so a
// truncated string reads like a short file. budget goes to read_picture_claim as is; 40 gives the
// small window of the last test.
PictureClaim claim_of(const std::string& bytes, std::uint64_t budget = kMaxClaimBytes) {
  return read_picture_claim(
      [&](std::uint64_t offset, char* into, std::size_t n) -> std::size_t {
        if (offset >= bytes.size()) return 0;
        const std::size_t got = std::min<std::size_t>(n, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, got);
        return got;
      },
      budget);
}

// Writes the low `size` bytes, most significant first, and drops higher ones: big(0x0102, 4) is 00
// 00 01 02. little below writes the same bytes least significant first.
std::string big(std::uint64_t value, int size) {
  std::string bytes;
  for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}
std::string little(std::uint64_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// PNG: IHDR of `width` x `height`, the chunks `before` the IDAT, an IEND.
std::string png_chunk(const char* type, const std::string& data) {
  // The length counts only the data. An IHDR's 13 data bytes make a chunk of 4 + 4 + 13 + 4 = 25
  // bytes.
  return big(data.size(), 4) + type + data + "CRC!";
}
// The signature, then IHDR, then the `before` chunks, then IDAT and IEND. IHDR holds width, height
// and five one-byte fields, 13 bytes in all.
std::string png(std::uint32_t width, std::uint32_t height, const std::string& before = "") {
  return "\x89PNG\r\n\x1A\n" +
         png_chunk("IHDR", big(width, 4) + big(height, 4) + std::string("\x08\x02\0\0\0", 5)) +
         before + png_chunk("IDAT", "data") + png_chunk("IEND", "");
}
// The frame count is followed by a play count of 0.
std::string actl(std::uint32_t frames) { return png_chunk("acTL", big(frames, 4) + big(0, 4)); }

// WebP: a RIFF file of `chunks`, its size `extra` more than they hold.
std::string riff_chunk(const char* type, const std::string& data) {
  // Odd data gets one zero pad byte that the size field leaves out. vp8's 15 data bytes make a
  // 24-byte chunk; vp8l's 10 make an 18-byte one.
  return type + little(data.size(), 4) + data + (data.size() % 2 != 0 ? std::string(1, '\0') : "");
}
std::string webp(const std::string& chunks, std::int64_t extra = 0) {
  // The RIFF size counts "WEBP" and the chunks. A positive `extra` makes it claim bytes that never
  // follow, as in the "cut between frames" case.
  return "RIFF" + little(4 + chunks.size() + extra, 4) + "WEBP" + chunks;
}
// Width and height follow six leading bytes as 16-bit little-endian values. The "not a VP8 key
// frame" case shows that a chunk lacking those leading bytes yields no size.
std::string vp8(std::uint32_t width, std::uint32_t height) {
  return riff_chunk("VP8 ", std::string("\x10\x02\x00\x9D\x01\x2A", 6) + little(width, 2) +
                                little(height, 2) + "coded");
}
std::string vp8l(std::uint32_t width, std::uint32_t height) {
  // One leading byte, then a 32-bit field with width − 1 in its low 14 bits and height − 1 from
  // bit 14. vp8l(16383, 2) stores 16382 | 16384 = 32766.
  return riff_chunk("VP8L", "\x2F" + little((width - 1) | (height - 1) << 14, 4) + "coded");
}
std::string vp8x(std::uint32_t width, std::uint32_t height) {
  // Canvas width − 1 and height − 1 are stored as 24-bit values. 1 << 24 therefore stores
  // 0xFFFFFF, the largest canvas these fields can state.
  return riff_chunk("VP8X",
                    std::string("\x02\0\0\0", 4) + little(width - 1, 3) + little(height - 1, 3));
}
std::string anmf(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  // x and y are stored halved, so an odd offset loses its last bit. anmf(16000, 2, 16000, 100)
  // places a frame ending at 32000 × 102, the grown canvas that case expects.
  return riff_chunk("ANMF", little(x / 2, 3) + little(y / 2, 3) + little(width - 1, 3) +
                                little(height - 1, 3) + little(100, 3) + '\0' +
                                vp8l(width, height));
}

// TIFF: pages of `sizes`, each IFD with a width and a length entry (SHORT
// or LONG as they fit), chained in order; `loop_to` >= 0 chains the last
// page back to that page.
struct Tiff {
  // Chooses "MM" and big-endian numbers instead of "II" and little-endian ones.
  bool motorola = false;
  bool big_tiff = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  // -1 ends the chain at the last page with a next offset of 0.
  int loop_to = -1;

  std::string number(std::uint64_t value, int size) const {
    return motorola ? big(value, size) : little(value, size);
  }
  std::string entry(int tag, std::uint32_t value) const {
    // LONG (4) is used only above 65535, SHORT (3) otherwise. The value is written left-aligned
    // and zero-padded to the 4- or 8-byte field, so in both byte orders a SHORT sits in the
    // field's first two bytes.
    const int type = value > 0xFFFF ? 4 : 3;
    std::string field = number(value, type == 4 ? 4 : 2);
    field.resize(big_tiff ? 8 : 4, '\0');
    return number(tag, 2) + number(type, 2) + number(1, big_tiff ? 8 : 4) + field;
  }
  std::string bytes() const {
    const int offset_size = big_tiff ? 8 : 4;
    std::string file = motorola ? "MM" : "II";
    // Classic TIFF writes version 42. BigTIFF writes 43, an offset size of 8 and a zero, and its
    // offsets are 8 bytes wide.
    file += big_tiff ? number(43, 2) + number(8, 2) + number(0, 2) : number(42, 2);
    // The first IFD starts right after the header and its offset: byte 8 in classic TIFF, byte 16
    // in BigTIFF.
    const std::size_t first = file.size() + offset_size;
    // Count, three entries and next offset: 2 + 36 + 4 = 42 bytes classic, 8 + 60 + 8 = 76
    // BigTIFF. IFDs lie end to end, so page i starts at first + i × ifd_size.
    const std::size_t ifd_size = (big_tiff ? 8 : 2) + 3 * (big_tiff ? 20 : 12) + offset_size;
    // With no pages the first offset is 0, which the "no page" case expects to give only the
    // format.
    file += number(sizes.empty() ? 0 : first, offset_size);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      file += number(3, big_tiff ? 8 : 2);
      file += entry(256, sizes[i].first) + entry(257, sizes[i].second) + entry(259, 1);
      std::size_t next = i + 1 < sizes.size() ? first + (i + 1) * ifd_size : 0;
      // Points the last page back into the chain. With one page and loop_to 0, that page chains to
      // itself.
      if (i + 1 == sizes.size() && loop_to >= 0) next = first + loop_to * ifd_size;
      file += number(next, offset_size);
    }
    return file;
  }
};

// HEIF and AVIF: an ftyp of `brand`, a meta box with item 1 (`type`) as the
// primary, its ispe of `width` x `height`, and for a grid, the grid's own
// size in idat.
std::string box(const char* type, const std::string& body) {
  // The 32-bit size counts the box's own 8-byte header.
  return big(8 + body.size(), 4) + type + body;
}
std::string full_box(const char* type, int version, const std::string& body) {
  // One version byte and three zero flag bytes come before the body.
  return box(type, static_cast<char>(version) + std::string(3, '\0') + body);
}
struct Heif {
  const char* brand = "heic";
  const char* type = "hvc1";
  std::uint32_t width = 4032;
  std::uint32_t height = 3024;
  std::uint32_t grid_width = 0;
  std::uint32_t grid_height = 0;
  std::string mdat = "data";

  std::string bytes() const {
    // The major brand, a minor version of 0, then the compatible brands "mif1" and the brand
    // again.
    const std::string ftyp = box("ftyp", std::string(brand) + big(0, 4) + "mif1" + brand);
    // Each version-2 item entry holds an item id, a protection index of 0, a four-character type
    // and an empty name. Item 2 is Exif; item 1 has `type`.
    const std::string infe = full_box("infe", 2, big(2, 2) + big(0, 2) + "Exif" + '\0') +
                             full_box("infe", 2, big(1, 2) + big(0, 2) + type + '\0');
    // Property indices count from 1: colr is 1, the 1 × 1 ispe is 2, and the picture's ispe is 3.
    const std::string ipco =
        box("ipco", full_box("colr", 0, "nclx") + full_box("ispe", 0, big(1, 4) + big(1, 4)) +
                        full_box("ispe", 0, big(width, 4) + big(height, 4)));
    // Item 2 has the small ispe (index 2), the primary the other (index 3).
    const std::string ipma = full_box(
        "ipma", 0, big(2, 4) + big(2, 2) + '\1' + '\x82' + big(1, 2) + '\2' + '\x01' + '\x83');
    // The record's last four bytes give the grid's output size as two 16-bit big-endian values.
    // The "grid larger than its ispe" case expects these, 8064 × 6048, over the 512 × 512 ispe.
    const std::string grid = std::string("\0\0\1\1", 4) + big(grid_width, 2) + big(grid_height, 2);
    // Places item 1's data in idat: grid.size() bytes at offset 0.
    const std::string iloc = full_box("iloc", 1,
                                      std::string("\x44\0", 2) + big(1, 2) + big(1, 2) + big(1, 2) +
                                          big(0, 2) + big(1, 2) + big(0, 4) + big(grid.size(), 4));
    const std::string meta =
        full_box("meta", 0,
                 full_box("hdlr", 0, big(0, 4) + "pict" + std::string(13, '\0')) +
                     full_box("pitm", 0, big(1, 2)) + full_box("iinf", 0, big(2, 2) + infe) + iloc +
                     box("iprp", ipco + ipma) + box("idat", grid));
    // mdat is written last, so dropping the final byte cuts only media data while every box the
    // size comes from stays whole.
    return ftyp + meta + box("mdat", mdat);
  }
};

// Members of claim left out of a case keep their defaults. In the cases, the fifth value is cut:
// {Format::kPng} expects the format alone, and {Format::kWebp, 400, 300, 3, true} expects a cut
// file.
struct Case {
  const char* what;
  std::string bytes;
  PictureClaim claim;
};

// Each of the six fields is compared separately and tagged with the case's name, so one wrong
// field names its case.
void expect_claims(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const PictureClaim claim = claim_of(c.bytes);
    EXPECT_EQ(claim.format, c.claim.format) << c.what;
    EXPECT_EQ(claim.width, c.claim.width) << c.what;
    EXPECT_EQ(claim.height, c.claim.height) << c.what;
    EXPECT_EQ(claim.frames, c.claim.frames) << c.what;
    EXPECT_EQ(claim.cut, c.claim.cut) << c.what;
    EXPECT_EQ(claim.stopped_early, c.claim.stopped_early) << c.what;
  }
}

// The 70000-byte tEXt chunk puts the acTL more than 64 KiB into the file. A claim of 9 frames
// shows the reader walks chunks that far.
TEST(ClaimFormats, Png) {
  const std::string text = png_chunk("tEXt", std::string(70000, 'x'));
  expect_claims({
      {"screenshot", png(1170, 2532), {Format::kPng, 1170, 2532, 1}},
      {"65535 x 65535", png(65535, 65535), {Format::kPng, 65535, 65535, 1}},
      {"APNG of 40 frames", png(300, 200, actl(40)), {Format::kPng, 300, 200, 40}},
      {"acTL after 70 KB of text", png(300, 200, text + actl(9)), {Format::kPng, 300, 200, 9}},
      {"acTL after the IDAT is no animation", png(300, 200) + actl(9), {Format::kPng, 300, 200, 1}},
      {"acTL of no frames", png(30, 20, actl(0)), {Format::kPng, 30, 20, 1}},
      {"two acTL: the most frames", png(30, 20, actl(900) + actl(9)), {Format::kPng, 30, 20, 900}},
      {"cut inside IHDR", png(30, 20).substr(0, 20), {Format::kPng}},
      {"no IHDR first", "\x89PNG\r\n\x1A\n" + png_chunk("IDAT", "x"), {Format::kPng}},
  });
}

// Frames are counted by ANMF chunks and the canvas comes from VP8X. "loop!!" has even length, so
// ANIM needs no pad byte.
TEST(ClaimFormats, WebP) {
  const std::string animation =
      webp(vp8x(400, 300) + riff_chunk("ANIM", "loop!!") + anmf(0, 0, 400, 300) +
           anmf(100, 50, 300, 250) + anmf(0, 0, 10, 10));
  expect_claims({
      {"lossy", webp(vp8(4032, 3024)), {Format::kWebp, 4032, 3024, 1}},
      {"lossless", webp(vp8l(16383, 2)), {Format::kWebp, 16383, 2, 1}},
      {"still with a canvas",
       webp(vp8x(640, 480) + riff_chunk("ICCP", "profile") + vp8(640, 480)),
       {Format::kWebp, 640, 480, 1}},
      {"animation of 3 frames", animation, {Format::kWebp, 400, 300, 3}},
      {"a frame past the canvas grows it",
       webp(vp8x(100, 100) + anmf(16000, 2, 16000, 100)),
       {Format::kWebp, 32000, 102, 1}},
      {"canvas of 2^24 x 2^24", webp(vp8x(1 << 24, 1 << 24)), {Format::kWebp, 1 << 24, 1 << 24}},
      {"cut inside its last frame",
       animation.substr(0, animation.size() - 4),
       {Format::kWebp, 400, 300, 3, true}},
      {"cut between frames: the RIFF size says more",
       webp(vp8x(400, 300) + anmf(0, 0, 400, 300), 60),
       {Format::kWebp, 400, 300, 1, true}},
      {"not a VP8 key frame", webp(riff_chunk("VP8 ", std::string(12, 'x'))), {Format::kWebp}},
  });
}

TEST(ClaimFormats, Tiff) {
  const auto tiff = [](bool motorola, bool big_tiff,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes,
                       int loop_to = -1) {
    return Tiff{motorola, big_tiff, std::move(sizes), loop_to}.bytes();
  };
  // Each side is the largest over all pages: width 70000 from page 3, height 3000 from page 1.
  // Page 3's width takes a LONG entry.
  const std::string three = tiff(false, false, {{4000, 3000}, {200, 150}, {70000, 10}});
  expect_claims({
      {"little-endian", tiff(false, false, {{4000, 3000}}), {Format::kTiff, 4000, 3000, 1}},
      {"big-endian", tiff(true, false, {{640, 70000}}), {Format::kTiff, 640, 70000, 1}},
      {"BigTIFF", tiff(false, true, {{100000, 100000}}), {Format::kTiff, 100000, 100000, 1}},
      {"big-endian BigTIFF of 2 pages",
       tiff(true, true, {{5, 6}, {7, 3}}),
       {Format::kTiff, 7, 6, 2}},
      {"3 pages: the largest of each side", three, {Format::kTiff, 70000, 3000, 3}},
      {"a chain looping to its first page",
       tiff(false, false, {{10, 10}, {20, 20}}, 0),
       {Format::kTiff, 20, 20, 2}},
      {"a page chained to itself", tiff(true, false, {{10, 10}}, 0), {Format::kTiff, 10, 10, 1}},
      {"cut inside its last page",
       three.substr(0, three.size() - 10),
       {Format::kTiff, 4000, 3000, 2, true}},
      {"no page", tiff(false, false, {}), {Format::kTiff}},
  });
}

TEST(ClaimFormats, HeifAndAvif) {
  Heif grid{.type = "grid", .width = 512, .height = 512, .grid_width = 8064, .grid_height = 6048};
  Heif cut;
  cut.mdat = std::string(1000, 'x');
  // Drops only the last byte of the 1000-byte mdat, so the size is still read but cut is expected.
  const std::string cut_bytes = cut.bytes().substr(0, cut.bytes().size() - 1);
  Heif padded;
  // 200000 bytes of media data after the meta box change neither the size nor cut.
  padded.mdat = std::string(200000, 'x');
  expect_claims({
      {"iPhone HEIC", Heif{}.bytes(), {Format::kHeif, 4032, 3024, 1}},
      {"AVIF",
       Heif{.brand = "avif", .type = "av01", .width = 1920, .height = 1080}.bytes(),
       {Format::kAvif, 1920, 1080, 1}},
      {"a grid larger than its ispe", grid.bytes(), {Format::kHeif, 8064, 6048, 1}},
      {"ispe of 65535 x 65535",
       Heif{.width = 65535, .height = 65535}.bytes(),
       {Format::kHeif, 65535, 65535, 1}},
      {"media data cut short", cut_bytes, {Format::kHeif, 4032, 3024, 1, true}},
      {"long media data", padded.bytes(), {Format::kHeif, 4032, 3024, 1}},
      {"a video brand alone", box("ftyp", std::string("qt  ") + big(0, 4)), {}},
  });
}

// A claim from a window too small for the header says it stopped early:
// nothing it saw is taken for the picture's size.
TEST(ClaimFormats, AWindowEndingFirstStopsEarly) {
  // Each of the three files puts what the reader needs past byte 40. PNG's acTL and WebP's ANMF
  // follow 70 KB of other chunks. TIFF's second 42-byte IFD starts at 8 + 42 = 50.
  const std::string text = png_chunk("tEXt", std::string(70000, 'x'));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"PNG", png(300, 200, text + actl(9))},
      {"WebP",
       webp(vp8x(400, 300) + riff_chunk("XMP ", std::string(70000, 'x')) + anmf(0, 0, 400, 300))},
      {"TIFF", Tiff{false, false, {{1, 1}, {2, 2}, {3, 3}}}.bytes()},
  };
  for (const auto& c : cases) {
    const PictureClaim whole = claim_of(c.bytes);
    const PictureClaim window = claim_of(c.bytes, 40);
    EXPECT_FALSE(whole.stopped_early) << c.what;
    EXPECT_TRUE(window.stopped_early) << c.what;
    // Having stopped early, the window yields no size at all, not the part it saw.
    EXPECT_FALSE(window.known()) << c.what;
    EXPECT_FALSE(window.cut) << c.what;
  }
}

}  // namespace
}  // namespace ombrelta::copymaker
