/*
 * Tests the parsing of "FOLDER=RULE" copy-size options and the dimensions a copy gets. "a=b=h1"
 * giving folder "a=b" shows the split is at the last '='. Rules are hN (height), wN (width) or WxH
 * (a box). size_text must render the rule so that folder, '=' and that text give back the option.
 * fits tells whether a picture needs no copy under a rule; copy_dimensions is checked only when it
 * does.
 */
#include "rules/copy_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrelta::copymaker {
namespace {

TEST(CopySize, OptionsThatParse) {
  struct Case {
    const char* option;
    const char* folder;
    CopySize::Rule rule;
    int width, height;
  } cases[] = {
      {"thumbs=h160", "thumbs", CopySize::Rule::kHeight, 0, 160},
      {"big=w300", "big", CopySize::Rule::kWidth, 300, 0},
      {"medium=1600x1200", "medium", CopySize::Rule::kBox, 1600, 1200},
      {"a=b=h1", "a=b", CopySize::Rule::kHeight, 0, 1},
      {"Small Ones=w100000", "Small Ones", CopySize::Rule::kWidth, 100000, 0},
  };
  // parsed.error is printed only on failure, to show why an option the case expects to parse was
  // refused.
  for (const Case& c : cases) {
    const ParsedCopySize parsed = parse_copy_size(c.option);
    ASSERT_TRUE(parsed.size) << c.option << ": " << parsed.error;
    EXPECT_EQ(parsed.size->folder, c.folder);
    EXPECT_EQ(parsed.size->rule, c.rule) << c.option;
    EXPECT_EQ(parsed.size->width, c.width) << c.option;
    EXPECT_EQ(parsed.size->height, c.height) << c.option;
    // Round trip: "medium=1600x1200" must come back exactly, so the text form keeps the lowercase
    // rule letters and no padding.
    EXPECT_EQ(parsed.size->folder + "=" + size_text(*parsed.size), c.option);
  }
}

// Sizes that are no size, and folders where the index program would never
// find a copy (or would show the folder as a picture).
TEST(CopySize, OptionsThatDoNot) {
  // These are refused: options lacking '=' or either side, bare numbers, zero, signs, spaces,
  // uppercase letters, a lone dimension in a box, and 100001, one past the 100000 accepted above.
  // Folder names are refused when they hold a slash, begin with a dot, look like picture names, or
  // exceed 255 bytes.
  for (const std::string& option : std::vector<std::string>{"thumbs",
                                                            "thumbs=",
                                                            "=h160",
                                                            "thumbs=160",
                                                            "thumbs=h",
                                                            "thumbs=h0",
                                                            "thumbs=h-5",
                                                            "thumbs=h+5",
                                                            "thumbs=h 5",
                                                            "thumbs=H160",
                                                            "thumbs=x160",
                                                            "thumbs=1600x",
                                                            "thumbs=1600X1200",
                                                            "thumbs=h100001",
                                                            "thumbs=w0160x",
                                                            "a/b=h10",
                                                            "/abs=h10",
                                                            ".thumbs=h10",
                                                            "..=h10",
                                                            "thumbs.jpg=h10",
                                                            "copies.GIF.d=h10",
                                                            std::string(256, 'x') + "=h10"}) {
    const ParsedCopySize parsed = parse_copy_size(option);
    EXPECT_FALSE(parsed.size) << option;
    EXPECT_FALSE(parsed.error.empty()) << option;
  }
  // 255 bytes is the longest folder name accepted; 256 was refused above.
  EXPECT_TRUE(parse_copy_size(std::string(255, 'x') + "=h10").size);
}

// Sides are scaled and rounded to nearest, halves up, with 1 pixel as the least. h160 of 2000 ×
// 1333 gives 2000 × 160 / 1333 = 240.06, so 240. A box takes the smaller ratio: 1600x1200 of 2000
// × 1333 scales by 0.8, so 1333 becomes 1066.4 and then 1066. In a box, one pixel too many on one
// side shrinks the other: 1601 × 1200 gives 1200 × 1600 / 1601 = 1199.25, so 1199. A picture fits
// when it is within every side its rule limits, so w300 ignores a 5000-pixel height.
TEST(CopySize, FitsOrGetsACopyOfTheseDimensions) {
  struct Case {
    const char* size;
    Dimensions picture;
    bool fits;
    Dimensions copy;
  } cases[] = {
      {"t=h160", {2000, 1333}, false, {240, 160}},
      {"t=h160", {1333, 2000}, false, {107, 160}},
      {"t=h160", {100, 160}, true, {}},
      {"t=h160", {9000, 161}, false, {8944, 160}},
      {"t=h160", {3, 1000}, false, {1, 160}},  // never narrower than a pixel
      {"t=h10", {15, 20}, false, {8, 10}},     // 7.5 rounds up
      {"t=w300", {1200, 800}, false, {300, 200}},
      {"t=w300", {300, 5000}, true, {}},
      {"m=1600x1200", {2000, 1333}, false, {1600, 1066}},
      {"m=1600x1200", {1333, 2000}, false, {800, 1200}},
      {"m=1600x1200", {4000, 3000}, false, {1600, 1200}},
      {"m=1600x1200", {1600, 1200}, true, {}},
      {"m=1600x1200", {1601, 1200}, false, {1600, 1199}},
      {"m=1600x1200", {1600, 1201}, false, {1599, 1200}},
      {"m=1600x1200", {100000, 2}, false, {1600, 1}},
  };
  for (const Case& c : cases) {
    const CopySize size = *parse_copy_size(c.size).size;
    const std::string what = std::string(c.size) + " of " + dimensions_text(c.picture);
    EXPECT_EQ(fits(size, c.picture), c.fits) << what;
    // A fitting picture gets no copy, so its expected dimensions are left empty and not checked.
    if (!c.fits) {
      EXPECT_EQ(dimensions_text(copy_dimensions(size, c.picture)), dimensions_text(c.copy)) << what;
    }
  }
}

}  // namespace
}  // namespace ombrelta::copymaker
