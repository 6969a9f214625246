// What a picture's first bytes claim, and the budget that refuses it.
#include "budget/picture_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "budget/pixel_budget.h"
#include "support/hostile_pictures.h"

namespace ombrelta::copymaker {
namespace {

using Format = PictureClaim::Format;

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

std::string segment(char marker, const std::string& body) {
  const std::size_t length = body.size() + 2;
  return std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length)} +
         body;
}

// A JPEG's first bytes: SOI, `apps` APP1 segments of 65000 bytes, a DHT,
// then a segment `marker` with the frame header of `width` x `height` and
// the scan.
std::string jpeg(char marker, int width, int height, int apps = 1) {
  const std::string frame{8,
                          static_cast<char>(height >> 8),
                          static_cast<char>(height),
                          static_cast<char>(width >> 8),
                          static_cast<char>(width),
                          1,
                          1,
                          0x11,
                          0};
  std::string bytes = "\xFF\xD8";
  for (int i = 0; i < apps; ++i) bytes += segment('\xE1', std::string(65000, 'x'));
  return bytes + segment('\xC4', std::string(20, '\0')) + segment(marker, frame) + "\xFF\xDA";
}

TEST(PictureClaim, WhatHeadersClaim) {
  const std::string three_frames = testing::gif_claiming(300, 200, 3);
  const struct {
    const char* what;
    std::string bytes;
    PictureClaim claim;
  } cases[] = {
      {"baseline JPEG", jpeg('\xC0', 640, 480), {Format::kJpeg, 640, 480, 1}},
      {"progressive JPEG", jpeg('\xC2', 60000, 60000), {Format::kJpeg, 60000, 60000, 1}},
      {"SOF15", jpeg('\xCF', 3, 4), {Format::kJpeg, 3, 4, 1}},
      {"frame header after 325 KB of EXIF",
       jpeg('\xC1', 5000, 4000, 5),
       {Format::kJpeg, 5000, 4000, 1}},
      {"DAC is no frame header", jpeg('\xCC', 9, 9), {Format::kJpeg, 0, 0, 1}},
      {"JPEG cut before its frame header",
       jpeg('\xC0', 640, 480).substr(0, 65010),
       {Format::kJpeg, 0, 0, 1}},
      {"GIF bomb", testing::gif_claiming(65535, 65535, 1), {Format::kGif, 65535, 65535, 1}},
      {"GIF of 1000 frames",
       testing::gif_claiming(2000, 2000, 1000),
       {Format::kGif, 2000, 2000, 1000}},
      {"GIF without its trailer",
       three_frames.substr(0, three_frames.size() - 1),
       {Format::kGif, 300, 200, 3}},
      {"GIF cut inside its last frame",
       three_frames.substr(0, three_frames.size() - 3),
       {Format::kGif, 300, 200, 3, true}},
      {"GIF cut after its screen", three_frames.substr(0, 13), {Format::kGif, 300, 200, 0}},
      {"not a picture", "hello, world", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    const PictureClaim claim = claim_of(c.bytes);
    EXPECT_EQ(claim.format, c.claim.format) << c.what;
    EXPECT_EQ(claim.width, c.claim.width) << c.what;
    EXPECT_EQ(claim.height, c.claim.height) << c.what;
    EXPECT_EQ(claim.frames, c.claim.frames) << c.what;
    EXPECT_EQ(claim.cut, c.claim.cut) << c.what;
  }
  // The frame header's colour components, one in these.
  EXPECT_EQ(claim_of(jpeg('\xC0', 640, 480)).components, 1u);
  EXPECT_EQ(claim_of(jpeg('\xCC', 9, 9)).components, 0u);
}

// A JPEG of `scans` scans after its frame header, each with a few bytes of
// entropy-coded data holding a stuffed 0xFF and a restart marker, then EOI
// and `after` it.
std::string scanned_jpeg(int scans, const std::string& after = "") {
  std::string bytes = jpeg('\xC2', 8000, 8000);
  bytes.resize(bytes.size() - 2);  // its scan
  for (int i = 0; i < scans; ++i) {
    bytes += segment('\xDA', std::string("\x01\x01\x00\x01\x3F\x00", 6));
    bytes += std::string("\x12\xFF\x00\x34\xFF\xD3\x56\xFF\xFF\x00", 10);
    if (i % 7 == 0) bytes += segment('\xC4', std::string(20, '\xFF'));  // tables between scans
  }
  return bytes + "\xFF\xD9" + after;
}

TEST(PictureClaim, AJpegsScansAreCountedToItsEnd) {
  const struct {
    const char* what;
    std::string bytes;
    std::uint64_t scans;
  } cases[] = {
      {"one scan", scanned_jpeg(1), 1},
      {"progressive, 10 scans", scanned_jpeg(10), 10},
      {"10000 scans", scanned_jpeg(10000), 10000},
      {"a second picture after the end, as in a camera's MPO", scanned_jpeg(3, scanned_jpeg(200)),
       3},
      {"cut in its third scan", scanned_jpeg(3).substr(0, scanned_jpeg(3).size() - 8), 3},
      {"a scan before any frame header",
       "\xFF\xD8" + segment('\xDA', "\x01\x01\x00\x01\x3F\x00") + "\xFF\xD9", 0},
  };
  for (const auto& c : cases) {
    const PictureClaim claim = claim_of(c.bytes);
    EXPECT_EQ(claim.scans, c.scans) << c.what;
    EXPECT_FALSE(claim.stopped_early) << c.what;
  }
}

// A reader that meets the end of the bytes it may fetch says so: what it
// saw is no size.
TEST(PictureClaim, AWindowEndingFirstStopsEarly) {
  // A 100 x 100 screen, 200 KB of comment, then a frame of 14000 x 14000.
  std::string padded = testing::gif_claiming(100, 100, 0);
  padded.pop_back();  // the trailer
  padded += "\x21\xFE";
  for (int i = 0; i < 800; ++i) padded += '\xFF' + std::string(255, 'c');
  padded += '\0';
  std::string frame = testing::gif_claiming(14000, 14000, 1);
  padded += frame.substr(19);
  const PictureClaim whole = claim_of(padded);
  EXPECT_TRUE(whole.known());
  EXPECT_EQ(whole.width, 14000u);
  EXPECT_EQ(whole.frames, 1u);
  const PictureClaim window = claim_of(padded, 128 * 1024);
  EXPECT_TRUE(window.stopped_early);
  EXPECT_FALSE(window.known());
  EXPECT_FALSE(window.cut);
  EXPECT_EQ(window.frames, 0u);
  EXPECT_FALSE(refusal(window, kDefaultMaxPixels));

  const PictureClaim scans = claim_of(scanned_jpeg(10000), 100 * 1024);
  EXPECT_TRUE(scans.stopped_early);
  EXPECT_EQ(scans.width, 8000u);
  EXPECT_GT(scans.scans, 100u);
  EXPECT_LT(scans.scans, 10000u);
}

// A frame beyond the logical screen grows the canvas every frame is drawn on.
TEST(PictureClaim, AGifFrameBeyondTheScreenGrowsIt) {
  std::string gif = testing::gif_claiming(10, 10, 1);
  gif[19 + 1] = '\xF0';  // the frame's left edge: 0xFFF0
  gif[19 + 2] = '\xFF';
  const PictureClaim claim = claim_of(gif);
  EXPECT_EQ(claim.width, 0xFFF0u + 10);
  EXPECT_EQ(claim.height, 10u);
}

TEST(PixelBudget, RefusesOneFrameOrAllFramesOverTheLimit) {
  const struct {
    PictureClaim claim;
    std::uint64_t limit;
    const char* reason;  // null: within the budget
  } cases[] = {
      {{Format::kGif, 65535, 65535, 1},
       kDefaultMaxPixels,
       "65535 x 65535 pixels, over the limit of 200000000"},
      {{Format::kJpeg, 20000, 10000, 1}, kDefaultMaxPixels, nullptr},
      {{Format::kJpeg, 20000, 10001, 1},
       kDefaultMaxPixels,
       "20000 x 10001 pixels, over the limit of 200000000"},
      {{Format::kGif, 2000, 2000, 500}, kDefaultMaxPixels, nullptr},
      {{Format::kGif, 2000, 2000, 501},
       kDefaultMaxPixels,
       "501 frames of 2000 x 2000 pixels, over the limit of 2000000000 for all frames"},
      {{Format::kGif, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFF},
       1ull << 62,
       "4294967295 x 4294967295 pixels, over the limit of 4611686018427387904"},
      // All frames past the largest count, under a limit that stops there too.
      {{Format::kPng, 1u << 31, 1u << 20, 1u << 20},
       1ull << 62,
       "1048576 frames of 2147483648 x 1048576 pixels, over the limit of 18446744073709551615 "
       "for all frames"},
      {{Format::kJpeg, 0, 0, 1}, 1, nullptr},
      {{Format::kUnknown, 0, 0, 0}, 1, nullptr},
  };
  for (const auto& c : cases) {
    const auto reason = over_budget(c.claim, c.limit);
    EXPECT_EQ(reason.value_or("(within)"), c.reason ? c.reason : "(within)");
  }
  // What a reader saw before its window ended is refused when already over.
  PictureClaim seen{Format::kGif, 65535, 65535, 0, false, true};
  EXPECT_EQ(refusal(seen, kDefaultMaxPixels).value_or(""),
            "65535 x 65535 pixels, over the limit of 200000000");
  PictureClaim scans{Format::kJpeg, 8000, 8000, 1};
  scans.scans = kMaxScans;
  EXPECT_FALSE(refusal(scans, kDefaultMaxPixels));
  scans.scans = 10000;
  EXPECT_EQ(refusal(scans, kDefaultMaxPixels).value_or(""), "10000 scans, over the limit of 100");
  PictureClaim cut{Format::kGif, 300, 200, 3, true};
  EXPECT_EQ(refusal(cut, kDefaultMaxPixels).value_or(""),
            "cut short: the file ends before the picture does");
  cut.width = 65535;
  EXPECT_EQ(refusal(cut, 1000).value_or(""), "65535 x 200 pixels, over the limit of 1000");
}

}  // namespace
}  // namespace ombrelta::copymaker
