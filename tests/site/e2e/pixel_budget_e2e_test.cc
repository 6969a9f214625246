// Pictures whose headers claim more pixels than a site run may spend are
// refused, with the run's memory held to 4 GB, while every gallery is still
// copied and indexed.
#include <gtest/gtest.h>

#include <string>

#include "e2e/site_e2e.h"
#include "support/hostile_pictures.h"

namespace ombrelta::site::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;

std::string fixture(const std::string& name) {
  return read_file(std::string(OMBRELTA_FIXTURES) + "/" + name);
}

TEST(PixelBudget, PicturesOverTheBudgetAreRefusedAndEveryGalleryIndexed) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Site\r\n");
  write_file(dir / "site/a/index.txt", "Hostile\r\n");
  write_file(dir / "site/a/bomb.gif", ombrelta::testing::gif_claiming(65535, 65535, 1));
  write_file(dir / "site/a/frames.gif", ombrelta::testing::gif_claiming(2000, 2000, 1000));
  write_file(dir / "site/a/liar.jpg",
             ombrelta::testing::jpeg_claiming(fixture("orient-1.jpg"), 60000, 60000));
  write_file(dir / "site/a/photo.jpg", fixture("orient-6.jpg"));
  write_file(dir / "site/b/index.txt", "Other\r\n");
  write_file(dir / "site/b/photo.jpg", fixture("progressive.jpg"));

  // Held to about 4 GB of address space, but under a sanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 4000000 && ";
#endif
  const RunResult run = run_program(
      "/bin/sh", dir / "site",
      {"-c", limit + "exec \"$0\" \"$@\"", OMBRELTA_SITE_BINARY, "--copy", "small=h16", "-j", "2"},
      60);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "a/bomb.gif: 65535 x 65535 pixels, over the limit of 200000000\n"
            "a/frames.gif: 1000 frames of 2000 x 2000 pixels, over the limit of 2000000000 for "
            "all frames\n"
            "a/liar.jpg: 60000 x 60000 pixels, over the limit of 200000000\n");
  EXPECT_EQ(summary(run),
            "3 galleries indexed, 0 renditions made, 0 videos made, 2 copies made, 0 case "
            "warnings, 1 failed");
  for (const char* page : {"index.html", "a/index.html", "b/index.html"}) {
    EXPECT_TRUE(exists(dir / ("site/" + std::string(page)))) << page;
  }
  EXPECT_TRUE(exists(dir / "site/a/small/photo.jpg"));
  EXPECT_TRUE(exists(dir / "site/b/small/photo.jpg"));
}

}  // namespace
}  // namespace ombrelta::site::e2e
