// What a copy holds: upright pixels, sRGB colours, no metadata unless
// asked, every frame of an animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/copies_e2e.h"
#include "e2e/pictures.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::read_file;

// These are the colours of the upright fixture's four quadrants. The first three also colour the
// animation's frames.
const Rgb kRed{220, 30, 30}, kGreen{30, 200, 30}, kBlue{30, 30, 220}, kYellow{230, 220, 30};

// The quadrants of the upright fixture picture in a copy of `width` x `height`.
void expect_upright(const std::string& path, int width, int height) {
  const Picture copy = read_picture(path);
  // An ASSERT returns from this helper only, so on a wrong size the quadrant sampling is skipped
  // and the calling test goes on.
  ASSERT_EQ(copy.width, width) << path;
  ASSERT_EQ(copy.height, height) << path;
  // `read_picture` reports 1 when no tag is present, so this check passes both for a copy without
  // an orientation tag and for one tagged 1.
  EXPECT_EQ(copy.orientation, 1) << path;
  const struct {
    int x, y;
    Rgb colour;
  } quadrants[] = {{width / 4, height / 4, kRed},
                   {3 * width / 4, height / 4, kGreen},
                   {width / 4, 3 * height / 4, kBlue},
                   {3 * width / 4, 3 * height / 4, kYellow}};
  // The tolerance of 40 allows for JPEG loss at the small copy sizes. Sampling at quarters keeps
  // each 5x5 area inside one quadrant; for 48x32 the samples are (12,8), (36,8), (12,24) and
  // (36,24).
  for (const auto& q : quadrants) {
    const Rgb found = colour_at(path, q.x, q.y);
    EXPECT_TRUE(near(found, q.colour, 40))
        << path << " at " << q.x << "," << q.y << ": " << text(found);
  }
}

// The bytes that mark EXIF, XMP and IPTC blocks, and GPS tags, in a file.
void expect_no_metadata(const std::string& path) {
  const Picture copy = read_picture(path);
  // The parsed blocks are checked first, then the raw bytes, so a block that libvips does not
  // parse as metadata still fails the test.
  EXPECT_FALSE(copy.exif || copy.xmp || copy.iptc) << path;
  const std::string bytes = read_file(path);
  for (const std::string& mark :
       {std::string("Exif\0\0", 6), std::string("http://ns.adobe.com/xap/1.0/"),
        std::string("Photoshop 3.0"), std::string("GPS"), std::string("Fanoe")}) {
    EXPECT_EQ(bytes.find(mark), std::string::npos) << path << " holds " << mark;
  }
}

class PictureRules : public ::testing::Test {
 protected:
  // With no argument this returns the folder itself, without a trailing slash.
  std::string pics(const std::string& relative = "") const {
    return relative.empty() ? dir_ / "pics" : dir_ / ("pics/" + relative);
  }
  TempDir dir_;
};

// Each stored turned, each tagged with the orientation that turns it back.
TEST_F(PictureRules, EveryOrientationComesOutUpright) {
  for (const char* name :
       {"orient-1.jpg", "orient-3.jpg", "orient-6.jpg", "orient-8.jpg", "progressive.jpg"}) {
    copy_fixture(name, pics(name));
  }
  // Two copy sets check that both height-bound and width-bound sizes are turned upright.
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h32", "--copy", "wide=w72"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* name :
       {"orient-1.jpg", "orient-3.jpg", "orient-6.jpg", "orient-8.jpg", "progressive.jpg"}) {
    // The fixture is 3:2, so h32 gives 48x32 and w72 gives 72x48, even for sources stored turned.
    expect_upright(pics("thumbs/") + name, 48, 32);
    expect_upright(pics("wide/") + name, 72, 48);
    expect_no_metadata(pics("thumbs/") + name);
  }
}

TEST_F(PictureRules, CopiesHoldNoExifGpsXmpOrIptc) {
  copy_fixture("tagged.jpg", pics("tagged.jpg"));
  // The source must hold all three blocks, so that their absence later comes from the copying.
  ASSERT_TRUE(read_picture(pics("tagged.jpg")).exif && read_picture(pics("tagged.jpg")).xmp &&
              read_picture(pics("tagged.jpg")).iptc);
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h32"});
  EXPECT_EQ(run.status, 0) << run.err;
  expect_no_metadata(pics("thumbs/tagged.jpg"));
  expect_upright(pics("thumbs/tagged.jpg"), 48, 32);
}

// Kept metadata still shows the copy upright: its orientation tag is 1.
TEST_F(PictureRules, KeptMetadataKeepsTheLocationAndTheCopyUpright) {
  copy_fixture("tagged.jpg", pics("tagged.jpg"));
  copy_fixture("orient-6.jpg", pics("orient-6.jpg"));
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h32", "--keep-metadata"});
  EXPECT_EQ(run.status, 0) << run.err;
  const Picture tagged = read_picture(pics("thumbs/tagged.jpg"));
  EXPECT_TRUE(tagged.exif && tagged.xmp && tagged.iptc);
  // The GPS bytes survive in the file itself, not only as parsed EXIF.
  EXPECT_NE(read_file(pics("thumbs/tagged.jpg")).find("GPS"), std::string::npos);
  // This checks that a source stored turned, copied with its EXIF kept, gets orientation 1 in the
  // copy rather than its own tag.
  expect_upright(pics("thumbs/orient-6.jpg"), 48, 32);
  EXPECT_TRUE(read_picture(pics("thumbs/orient-6.jpg")).exif);
}

// Colours stored in Adobe RGB or CMYK come out as the sRGB colour they
// stand for, in a copy without a profile (browsers take sRGB then).
TEST_F(PictureRules, ColoursComeOutInSrgb) {
  copy_fixture("adobe-rgb.jpg", pics("adobe-rgb.jpg"));
  copy_fixture("cmyk.jpg", pics("cmyk.jpg"));
  // The stored pixel values must differ from the sRGB target. Otherwise a copy that kept the
  // values unconverted would pass.
  ASSERT_FALSE(near(colour_at(pics("adobe-rgb.jpg"), 32, 24), Rgb{40, 180, 60}, 20));
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h24"});
  EXPECT_EQ(run.status, 0) << run.err;
  const struct {
    const char* copy;
    Rgb srgb;
    int tolerance;
  } cases[] = {{"thumbs/adobe-rgb.jpg", {40, 180, 60}, 6}, {"thumbs/cmyk.jpg", {200, 140, 90}, 12}};
  for (const auto& c : cases) {
    const Picture copy = read_picture(pics(c.copy));
    // Three bands means the CMYK source's four bands were converted, not carried over.
    EXPECT_EQ(copy.bands, 3) << c.copy;
    // With no profile embedded, a browser takes the pixels as sRGB, so they must already be sRGB.
    EXPECT_FALSE(copy.icc) << c.copy;
    const Rgb found = colour_at(pics(c.copy), copy.width / 2, copy.height / 2);
    EXPECT_TRUE(near(found, c.srgb, c.tolerance)) << c.copy << ": " << text(found);
  }
}

TEST_F(PictureRules, AnAnimatedGifStaysAnimated) {
  make_animation(pics("anim.gif"), 60, 40, {kRed, kGreen, kBlue}, {100, 200, 300});
  const RunResult run = run_copies(pics(), {"--copy", "thumbs=h20"});
  EXPECT_EQ(run.status, 0) << run.err;
  const Picture copy = read_picture(pics("thumbs/anim.gif"));
  EXPECT_EQ(copy.loader, "gifload");
  // The 60x40 source bound to height 20 gives 30x20 for each frame.
  EXPECT_EQ(copy.width, 30);
  EXPECT_EQ(copy.height, 20);
  EXPECT_EQ(copy.pages, 3);
  EXPECT_EQ(copy.delays, (std::vector<int>{100, 200, 300}));
  const Rgb frames[] = {kRed, kGreen, kBlue};
  for (int page = 0; page < 3; ++page) {
    // Each frame is sampled at its centre, (15, 10), one page at a time.
    const Rgb found = colour_at(pics("thumbs/anim.gif"), 15, 10, page);
    EXPECT_TRUE(near(found, frames[page], 30)) << "frame " << page << ": " << text(found);
  }
}

}  // namespace
}  // namespace ombrelta::copies::e2e
