// Pictures whose headers claim more pixels than the run may spend are
// refused before anything is decoded, beside real photographs that are
// copied, even with the memory of the run held to 4 GB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// ombrelta-copies with `args` in `folder`, its address space held to about
// 4 GB (not under AddressSanitizer or ThreadSanitizer, which reserve far more).
RunResult run_held(const std::string& folder, const std::vector<std::string>& args) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 4000000 && ";
#endif
  std::vector<std::string> words{"-c", limit + "exec \"$0\" \"$@\"", OMBRELTA_COPIES_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return run_program("/bin/sh", folder, words, 60);
}

// The hostile pictures of a gallery, each with the reason it is refused.
struct Hostile {
  std::string name;
  std::string bytes;
  std::string reason;
};
std::vector<Hostile> hostile_pictures() {
  return {
      {"bomb.gif", ombrelta::testing::gif_claiming(65535, 65535, 1),
       "65535 x 65535 pixels, over the limit of 200000000"},
      {"frames.gif", ombrelta::testing::gif_claiming(2000, 2000, 1000),
       "1000 frames of 2000 x 2000 pixels, over the limit of 2000000000 for all frames"},
      {"liar.jpg",
       ombrelta::testing::jpeg_claiming(read_file(std::string(OMBRELTA_FIXTURES) + "/orient-1.jpg"),
                                        60000, 60000),
       "60000 x 60000 pixels, over the limit of 200000000"},
  };
}

TEST(PixelBudget, PicturesClaimingTooManyPixelsAreRefusedAndTheOthersCopied) {
  TempDir dir;
  const std::string pics = dir / "pics";
  copy_fixture("orient-6.jpg", pics + "/a.jpg");
  std::string reasons;
  for (const Hostile& picture : hostile_pictures()) {
    write_file(pics + "/" + picture.name, picture.bytes);
    reasons += picture.name + ": " + picture.reason + "\n";
  }
  copy_fixture("progressive.jpg", pics + "/z.jpg");
  const RunResult run = run_held(pics, {"--copy", "thumbs=h16", "-j", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, reasons);
  EXPECT_EQ(summary(run),
            "5 pictures: 0 renditions made, 0 videos made, 2 copies made, 0 up to date, 0 passed "
            "over, 3 failed");
  EXPECT_EQ(names_in(pics + "/thumbs"), (Strings{".ombrelta-copies", "a.jpg", "z.jpg"}));
  EXPECT_TRUE(decodes(pics + "/thumbs/a.jpg"));
}

// Sources of renditions whose headers claim 65535 x 65535 pixels, real
// small pictures otherwise: refused from their headers, with the run's
// memory held, and nothing made of them.
TEST(PixelBudget, SourcesClaimingTooManyPixelsAreRefused) {
  TempDir dir;
  const std::string pics = dir / "pics";
  const std::string command = "mkdir -p '" + pics + "' && cd '" + pics +
                              "' && vips black real.v 64 48 --bands 3 && vips copy real.v real.png "
                              "&& vips copy real.v real.webp && vips heifsave real.v real.heic "
                              "--compression hevc && rm real.v";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const struct {
    const char* name;
    std::string (*claiming)(std::string, std::uint32_t, std::uint32_t);
  } cases[] = {
      {"heic", ombrelta::testing::heif_claiming},
      {"png", ombrelta::testing::png_claiming},
      {"webp", ombrelta::testing::webp_claiming},
  };
  std::string reasons;
  for (const auto& c : cases) {
    const std::string real = pics + "/real." + c.name;
    const std::string name = std::string(c.name) + "-bomb." + c.name;
    write_file(pics + "/" + name, c.claiming(read_file(real), 65535, 65535));
    std::remove(real.c_str());
    reasons += name + ": 65535 x 65535 pixels, over the limit of 200000000\n";
  }
  copy_fixture("orient-1.jpg", pics + "/z.jpg");
  const RunResult run = run_held(pics, {"--copy", "thumbs=h16"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, reasons);
  EXPECT_EQ(
      summary(run),
      "4 pictures: 0 renditions made, 0 videos made, 1 copy made, 0 up to date, 0 passed over, 3 "
      "failed");
  EXPECT_EQ(names_in(pics),
            (Strings{"heic-bomb.heic", "png-bomb.png", "thumbs", "webp-bomb.webp", "z.jpg"}));
}

// --max-pixels sets the budget; a picture within it is copied.
TEST(PixelBudget, TheLimitIsTheOptionsToSet) {
  TempDir dir;
  const std::string pics = dir / "pics";
  copy_fixture("orient-1.jpg", pics + "/a.jpg");
  const Picture picture = read_picture(pics + "/a.jpg");
  const std::string pixels = std::to_string(picture.width * picture.height);
  const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);

  const RunResult over =
      run_copies(pics, {"--copy", "thumbs=h16", "--max-pixels", std::to_string(picture.width)});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "a.jpg: " + size + " pixels, over the limit of " +
                          std::to_string(picture.width) + "\n");
  const RunResult within = run_copies(pics, {"--copy", "thumbs=h16", "--max-pixels", pixels});
  EXPECT_EQ(within.status, 0) << within.err;
  EXPECT_TRUE(decodes(pics + "/thumbs/a.jpg"));
}

// A picture whose data ends before its header's size is a failure, not a
// copy.
TEST(PixelBudget, ACutAnimationIsAFailure) {
  TempDir dir;
  const std::string pics = dir / "pics";
  make_animation(pics + "/full.gif", 64, 64, {{220, 30, 30}, {30, 200, 30}}, {100, 100});
  const std::string full = read_file(pics + "/full.gif");
  write_file(pics + "/cut.gif", full.substr(0, full.size() * 2 / 3));
  const RunResult run = run_copies(pics, {"--copy", "thumbs=h16"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "cut.gif: cut short: the file ends before the picture does\n");
  EXPECT_EQ(names_in(pics + "/thumbs"), (Strings{".ombrelta-copies", "full.gif"}));
}

}  // namespace
}  // namespace ombrelta::copies::e2e
