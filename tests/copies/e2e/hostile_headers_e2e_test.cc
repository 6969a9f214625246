// Pictures whose headers lie past what the header reader may read, whose
// data ends before their rows, or that make the decoder draw them ten
// thousand times: each fails with its reason, or is copied when it fits,
// and the photographs beside it get their copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"
#include "support/hostile_pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// ombrelta-copies with `args` in `folder`, its address space held to `kib`
// KiB unless empty (and never under a sanitizer, which reserves far more).
RunResult run_within(const std::string& folder, const std::vector<std::string>& args,
                     [[maybe_unused]] const std::string& kib) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit = "";
#else
  const std::string limit = kib.empty() ? "" : "ulimit -v " + kib + " && ";
#endif
  std::vector<std::string> words{"-c", limit + "exec \"$0\" \"$@\"", OMBRELTA_COPIES_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return run_program("/bin/sh", folder, words, 120);
}

// Each hostile picture is tried with the run's address space held to 4 GB
// and without a limit (only without under a sanitizer).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kLimits[] = {""};
#else
constexpr const char* kLimits[] = {"4000000", ""};
#endif

class HostileHeaders : public ::testing::Test {
 protected:
  // The two photographs beside each hostile picture.
  void SetUp() override {
    make_jpeg(pics("photo.jpg"), 640, 480);
    make_jpeg(pics("wide.jpg"), 900, 300);
  }
  std::string pics(const std::string& name = "") const { return dir_ / ("pics/" + name); }
  void expect_photographs_copied() const {
    EXPECT_TRUE(decodes(pics("thumbs/photo.jpg")));
    EXPECT_TRUE(decodes(pics("thumbs/wide.jpg")));
  }

  TempDir dir_;
};

// A 100 x 100 screen, 65 MiB of comment, then one frame of 14000 x 14000:
// the header reader stops at its 64 MiB and says so, and the decode is
// sized from the canvas the library reads. With 4 GB to address it is
// copied; with 1.2 GB it is refused for its memory, not left to abort the
// run.
TEST_F(HostileHeaders, AGifPaddedPastTheReadersWindowIsSizedByItsCanvas) {
  write_file(pics("padded.gif"), ombrelta::testing::gif_padded(65 << 20, 14000, 14000, 1));
  const struct {
    const char* kib;
    int status;
    std::string err;
    Strings made;
  } cases[] = {
      {"4000000", 0, "", {".ombrelta-copies", "padded.gif", "photo.jpg", "wide.jpg"}},
      {"1200000",
       1,
       "padded.gif: 14000 x 14000 pixels need 1.0 GB to decode, more than the 809 MB this run "
       "may use\n",
       {".ombrelta-copies", "photo.jpg", "wide.jpg"}},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (c.status != 0) continue;  // the address space is not held under a sanitizer
#endif
    std::filesystem::remove_all(pics("thumbs"));
    const RunResult run = run_within(pics(), {"--copy", "thumbs=h16", "-j", "2"}, c.kib);
    EXPECT_EQ(run.signal, 0) << c.kib;
    EXPECT_EQ(run.status, c.status) << c.kib << run.err;
    EXPECT_EQ(run.err, c.err) << c.kib;
    EXPECT_EQ(names_in(pics("thumbs")), c.made) << c.kib;
    expect_photographs_copied();
    if (c.status == 0) {
      EXPECT_EQ(read_picture(pics("thumbs/padded.gif")).height, 16);
    }
  }
}

// 600 frames of 2000 x 2000 (over the limit for all frames) after 65 MiB of
// comment: the frames the header reader did not reach are counted by the
// library's header, and the animation is refused before any decode.
TEST_F(HostileHeaders, AnAnimationPaddedPastTheReadersWindowHasEveryFrameCounted) {
  write_file(pics("padded.gif"), ombrelta::testing::gif_padded(65 << 20, 2000, 2000, 600));
  for (const char* kib : kLimits) {
    SCOPED_TRACE(kib);
    std::filesystem::remove_all(pics("thumbs"));
    const RunResult run = run_within(pics(), {"--copy", "thumbs=h16", "-j", "2"}, kib);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "padded.gif: 600 frames of 2000 x 2000 pixels, over the limit of 2000000000 for "
              "all frames\n");
    EXPECT_EQ(summary(run),
              "3 pictures: 0 renditions made, 0 videos made, 2 copies made, 0 up to date, 0 passed "
              "over, 1 failed");
    expect_photographs_copied();
  }
}

// A JPEG whose frame header claims twice the rows its data holds: libjpeg
// fills the rest with grey and only warns; the picture fails instead, for
// a copy of full rows and for one small enough to be decoded shrunk by 8
// (where the data ends within the last rows decoded).
TEST_F(HostileHeaders, AJpegWhoseDataEndsBeforeItsRowsFails) {
  const struct {
    int width, height;
    const char* copy;
    const char* err;
  } cases[] = {
      {640, 480, "thumbs=h120", "liar.jpg: cut short: its data ends at row 488 of 960\n"},
      {96, 64, "thumbs=h16", "liar.jpg: cut short: its data ends at row 72 of 128\n"},
  };
  for (const auto& c : cases) {
    make_jpeg(pics("whole.jpg"), c.width, c.height);
    write_file(pics("liar.jpg"), ombrelta::testing::jpeg_claiming(read_file(pics("whole.jpg")),
                                                                  c.width, 2 * c.height));
    std::filesystem::remove(pics("whole.jpg"));
    for (const char* kib : kLimits) {
      SCOPED_TRACE(std::string(c.copy) + " " + kib);
      std::filesystem::remove_all(pics("thumbs"));
      const RunResult run = run_within(pics(), {"--copy", c.copy, "-j", "2"}, kib);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(summary(run),
                "3 pictures: 0 renditions made, 0 videos made, 2 copies made, 0 up to date, 0 "
                "passed over, 1 failed");
      EXPECT_EQ(names_in(pics("thumbs")), (Strings{".ombrelta-copies", "photo.jpg", "wide.jpg"}));
      expect_photographs_copied();
    }
  }
}

// 8000 x 8000 pixels (64 million, within the pixel budget) in a progressive
// JPEG whose last scan comes 10,000 times: libjpeg would draw the picture
// again for each. It is refused from its header, before any decode.
TEST_F(HostileHeaders, AJpegOfTenThousandScansIsRefusedBeforeDecoding) {
  make_flat_progressive_jpeg(pics("flat.jpg"), 8000, 8000);
  write_file(pics("scans.jpg"),
             ombrelta::testing::jpeg_of_scans(read_file(pics("flat.jpg")), 10000));
  std::filesystem::remove(pics("flat.jpg"));
  for (const char* kib : kLimits) {
    SCOPED_TRACE(kib);
    std::filesystem::remove_all(pics("thumbs"));
    const RunResult run = run_within(pics(), {"--copy", "thumbs=h120", "-j", "2"}, kib);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "scans.jpg: 10000 scans, over the limit of 100\n");
    EXPECT_EQ(summary(run),
              "3 pictures: 0 renditions made, 0 videos made, 2 copies made, 0 up to date, 0 passed "
              "over, 1 failed");
    expect_photographs_copied();
  }
}

}  // namespace
}  // namespace ombrelta::copies::e2e
