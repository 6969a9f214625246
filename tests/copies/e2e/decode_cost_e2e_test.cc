// The memory the imaging module says a decode takes, beside what its decode
// really takes: the peak resident memory of a process that decodes one
// picture (or a rendition's source) into its copies, less that of one that
// started the image library and read the same header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"
#include "support/files.h"
#include "support/hostile_pictures.h"

namespace ombrelta::copies::e2e {
namespace {

struct Peak {
  std::uint64_t resident = 0;  // bytes
  std::uint64_t cost = 0;      // bytes, as the module says
};

// decode-peak on `picture`, making copies of `sizes` ("1600x1067").
Peak peak_of(const std::string& picture, const std::vector<std::string>& sizes) {
  std::vector<std::string> args{OMBRELTA_IMAGING_MODULE_FILE, picture};
  args.insert(args.end(), sizes.begin(), sizes.end());
  const RunResult run = run_program(OMBRELTA_DECODE_PEAK, "/", args, 120);
  EXPECT_EQ(run.status, 0) << run.err;
  Peak peak;
  std::istringstream(run.out) >> peak.resident >> peak.cost;
  return peak;
}

TEST(DecodeCost, WithinAQuarterOfWhatTheDecodeTakes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be measured with the decode's";
#endif
  TempDir dir;
  struct Case {
    const char* what;
    std::string picture;
    std::vector<std::string> sizes;  // the copies of the default sizes
    // The cost against what is taken: a rendition's source is taken at its
    // costliest, 16 bits a band with alpha and stored turned, which its
    // header does not tell (an 8-bit PNG of 12 megapixels takes 95 to 103 MB
    // of the 144 said; one stored upright is converted as it is decoded and
    // takes less).
    double low = 0.75, high = 1.25;
  };
  const std::vector<std::string> rendition = {"2000x3000", "1067x1600", "160x240"};
  const Case cases[] = {
      {"a photograph", dir / "photo.jpg", {"1600x1067", "240x160"}},
      {"a large GIF", dir / "large.gif", {"1200x1200", "160x160"}},
      {"an animation", dir / "animation.gif", {"160x160"}},
      {"a 16-bit TIFF with alpha, turned", dir / "source.tif", rendition, 1.0, 1.5},
  };
  make_jpeg(cases[0].picture, 6000, 4000);
  ombrelta::testing::write_file(cases[1].picture, ombrelta::testing::gif_claiming(6000, 6000, 1));
  std::vector<Rgb> frames;
  for (int i = 0; i < 40; ++i) frames.push_back(Rgb{6 * i, 255 - 6 * i, 128});
  make_animation(cases[2].picture, 500, 500, frames, std::vector<int>(frames.size(), 100));
  // Made by the vips program: a child's peak resident memory starts from
  // its parent's, so this process stays small.
  const std::string command = "cd '" + dir.path() +
                              "' && vips resize photo.jpg deep.v 0.5 && vips bandjoin_const deep.v "
                              "alpha.v 255 && vips linear alpha.v deep.v 257 0 && vips cast deep.v "
                              "deep16.v ushort && vips copy deep16.v source.tif --interpretation "
                              "rgb16 && rm alpha.v deep.v deep16.v && exiftool -q "
                              "-overwrite_original -n -Orientation=6 source.tif";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const Case& c : cases) {
    const Peak started = peak_of(c.picture, {});
    // The peak of a decode varies by a few megabytes from one to the next
    // (when the library's threads free what they hold): the larger of two.
    Peak decoded = peak_of(c.picture, c.sizes);
    decoded.resident = std::max(decoded.resident, peak_of(c.picture, c.sizes).resident);
    const double taken = static_cast<double>(decoded.resident - started.resident);
    const double cost = static_cast<double>(decoded.cost);
    std::printf("%s: %.1f MB taken, %.1f MB said\n", c.what, taken / 1e6, cost / 1e6);
    EXPECT_GE(cost, c.low * taken) << c.what;
    EXPECT_LE(cost, c.high * taken) << c.what;
  }
}

}  // namespace
}  // namespace ombrelta::copies::e2e
