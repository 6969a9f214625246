// The memory decodes may take at once: the budget, each decode's cost,
// and the admission that makes decodes wait their turn.
#include "budget/decode_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "imaging/decode_cost.h"

namespace ombrelta::copymaker {
namespace {

// What became of an admission, to compare.
enum class Admission { kDone, kFailed, kStopped };
Admission admission_of(const companion::Result<>& result) {
  if (result.done()) return Admission::kDone;
  return result.failed() ? Admission::kFailed : Admission::kStopped;
}
constexpr std::uint64_t kMiB = 1 << 20;

TEST(DecodeBudget, TheLeastLimitLessWhatTheProgramNeeds) {
  struct Case {
    const char* what;
    companion::MemoryLimits limits;
    int jobs;
    std::uint64_t budget;
  };
  const std::uint64_t reserve_6 = kProgramReserve + 6 * kWorkerReserve;
  const Case cases[] = {
      {"address space of 4 GB",
       {4'096'000'000, std::nullopt, 24'000'000'000},
       6,
       4'096'000'000 - reserve_6},
      {"data lower", {4'096'000'000, 2'000'000'000, 24'000'000'000}, 6, 2'000'000'000 - reserve_6},
      {"available lowest",
       {std::nullopt, std::nullopt, 1'000'000'000},
       1,
       1'000'000'000 - kProgramReserve - kWorkerReserve},
      {"no worker counts as one",
       {std::nullopt, std::nullopt, 1'000'000'000},
       0,
       1'000'000'000 - kProgramReserve - kWorkerReserve},
      {"nothing left", {300 * kMiB, std::nullopt, std::nullopt}, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_budget(c.limits, c.jobs), c.budget) << c.what;
  }
}

DecodeShape gif(std::uint64_t width, std::uint64_t height, std::uint64_t frames) {
  DecodeShape shape;
  shape.format = PictureFormat::kGif;
  shape.width = width;
  shape.height = height;
  shape.frames = frames;
  return shape;
}

DecodeShape jpeg(std::uint64_t width, std::uint64_t height, std::uint64_t components,
                 bool multiple_scans, std::optional<bool> turned) {
  DecodeShape shape;
  shape.width = width;
  shape.height = height;
  shape.components = components;
  shape.multiple_scans = multiple_scans;
  shape.turned = turned;
  return shape;
}

TEST(DecodeCost, WhatTheLibraryTakesAtItsPeak) {
  struct Case {
    const char* what;
    DecodeShape shape;
    std::vector<Dimensions> sizes;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      // Not held: the canvas, rows of it (875 of them shrink into one of the
      // copy), the copy encoded.
      {"large GIF",
       gif(14000, 14000, 1),
       {{16, 16}},
       784'000'000 + 14000 * 4 * (1024 + 4 * 875) + 16 * 16 * 24},
      // Held: the decoder's two canvases beside all the frames, more than
      // the frames and the copy's.
      {"small animation", gif(100, 100, 10), {{10, 10}}, 2 * 40'000 + 10 * 40'000},
      {"small animation, large copy",
       gif(100, 100, 10),
       {{90, 90}},
       10 * 40'000 + 90 * 90 * (24 + 10 * 8)},
      // Too large to hold: two canvases, rows, the copy encoded.
      {"large animation",
       gif(2000, 2000, 100),
       {{20, 20}},
       2 * 16'000'000 + 2000 * 4 * (1024 + 4 * 100) + 20 * 20 * 24},
      // Shrunk by 2 on load, twice over, and 224 rows of the picture, more
      // than the shrunk picture and the copy made.
      {"photograph",
       jpeg(6000, 4000, 3, false, false),
       {{1600, 1067}},
       2 * 3000 * 2000 * 3 + 6000 * 224 * 3},
      // Stored turned: the copy's height binds the stored width.
      {"turned photograph",
       jpeg(4000, 3000, 3, false, true),
       {{1200, 1600}},
       2000 * 1500 * 3 + 1200 * 1600 * (3 + 2 * 3)},
      // Not known which way up: the copy's longer side binds the picture's
      // shorter one, and 3000 / 2 is too few.
      {"photograph of unknown turn",
       jpeg(4000, 3000, 3, false, std::nullopt),
       {{1200, 1600}},
       2 * 4000 * 3000 * 3 + 4000 * 224 * 3},
      // Of unknown components (4) and several scans: all its data kept.
      {"progressive",
       jpeg(6000, 4000, 0, true, false),
       {{1600, 1067}},
       6000 * 4000 * 2 * 4 + 2 * 3000 * 2000 * 4 + 6000 * 224 * 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_cost(c.shape, c.sizes), c.bytes) << c.what;
  }
  // No overflow from the largest claim.
  EXPECT_EQ(decode_cost(gif(~0ull, ~0ull, ~0ull), {}), ~0ull);
}

// What the header's claim and the library's reading tell of a decode.
TEST(DecodeCost, TheShapeOfADecode) {
  PictureClaim claim;
  claim.format = PictureClaim::Format::kJpeg;
  claim.width = 6000;
  claim.height = 4000;
  claim.frames = 1;
  claim.scans = 1;
  claim.components = 3;
  const HeaderFacts upright{PictureFormat::kJpeg, {6000, 4000}};
  const HeaderFacts turned{PictureFormat::kJpeg, {4000, 6000}};
  const HeaderFacts square{PictureFormat::kJpeg, {4000, 4000}};
  EXPECT_EQ(decode_shape(claim, upright).turned, std::optional<bool>(false));
  EXPECT_EQ(decode_shape(claim, turned).turned, std::optional<bool>(true));
  EXPECT_EQ(decode_shape(claim, upright).components, 3u);
  EXPECT_FALSE(decode_shape(claim, upright).multiple_scans);
  claim.width = claim.height = 4000;
  EXPECT_EQ(decode_shape(claim, square).turned, std::nullopt);
  // A reader that stopped early saw less than there is: nothing but the
  // larger size is taken from it.
  claim.stopped_early = true;
  const DecodeShape unknown = decode_shape(claim, upright);
  EXPECT_EQ(unknown.width, 6000u);
  EXPECT_EQ(unknown.height, 4000u);
  EXPECT_EQ(unknown.turned, std::nullopt);
  EXPECT_EQ(unknown.components, 0u);
  EXPECT_TRUE(unknown.multiple_scans);
}

// The shrink on load leaves the picture, as it is stored, at least as
// large as every copy turned the same way.
TEST(DecodeCost, TheLargestShrinkThatKeepsEveryCopy) {
  struct Case {
    std::uint64_t width, height, need_width, need_height;
    int shrink;
  };
  const Case cases[] = {
      {6000, 4000, 1600, 1066, 2}, {6000, 4000, 240, 160, 8},   {4000, 6000, 1066, 1600, 2},
      {6000, 4000, 1066, 1600, 2}, {6000, 4000, 6000, 4000, 1}, {1601, 1000, 201, 100, 8},
      {1599, 1000, 201, 100, 4},   {1599, 1000, 200, 126, 4},   {100, 100, 1, 1, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jpeg_shrink(c.width, c.height, c.need_width, c.need_height), c.shrink)
        << c.width << "x" << c.height << " for " << c.need_width << "x" << c.need_height;
  }
}

TEST(DecodeMemory, TheReasonSaysWhatItNeedsAndWhatThereIs) {
  DecodeMemory memory(3'223'584'768, std::stop_token());
  const companion::Result<> refused = memory.admit(3'920'000'000);
  ASSERT_TRUE(refused.failed());
  EXPECT_EQ(refused.reason(), "need 3.9 GB to decode, more than the 3.2 GB this run may use");
  EXPECT_EQ(bytes_text(0), "0 MB");
  EXPECT_EQ(bytes_text(758'500'000), "759 MB");
  EXPECT_EQ(bytes_text(1'950'000'000), "2.0 GB");
  EXPECT_EQ(bytes_text(17'000'000'000), "17.0 GB");
}

TEST(DecodeMemory, AdmitsWaitsRefusesAndStops) {
  enum class Then { kNothing, kRelease, kStop };
  struct Case {
    const char* what;
    std::uint64_t held;   // admitted before
    std::uint64_t asked;  // then asked for, on another thread
    Then then;            // done while it waits
    Admission admission;
    std::uint64_t in_use;  // after
  };
  const Case cases[] = {
      {"fits beside", 40, 60, Then::kNothing, Admission::kDone, 100},
      {"waits for a release", 50, 60, Then::kRelease, Admission::kDone, 60},
      {"refused alone", 0, 101, Then::kNothing, Admission::kFailed, 0},
      {"refused at once beside others", 50, 101, Then::kNothing, Admission::kFailed, 50},
      {"stopped while waiting", 50, 60, Then::kStop, Admission::kStopped, 50},
  };
  for (const Case& c : cases) {
    std::stop_source stop;
    DecodeMemory memory(100, stop.get_token());
    if (c.held > 0) {
      ASSERT_TRUE(memory.admit(c.held).done()) << c.what;
    }
    std::atomic<bool> answered{false};
    Admission admission{};
    std::thread asking([&] {
      admission = admission_of(memory.admit(c.asked));
      answered = true;
    });
    if (c.then != Then::kNothing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(answered) << c.what << ": did not wait";
      if (c.then == Then::kRelease) memory.release(c.held);
      if (c.then == Then::kStop) stop.request_stop();
    }
    asking.join();
    EXPECT_EQ(admission, c.admission) << c.what;
    EXPECT_EQ(memory.in_use(), c.in_use) << c.what;
  }
}

TEST(DecodeMemory, AnAdmittedDecodeGivesItsBytesBack) {
  DecodeMemory memory(100, std::stop_token());
  ASSERT_TRUE(memory.admit(70).done());
  {
    const AdmittedDecode admitted(memory, 70);
    EXPECT_EQ(memory.in_use(), 70u);
  }
  EXPECT_EQ(memory.in_use(), 0u);
}

}  // namespace
}  // namespace ombrelta::copymaker
