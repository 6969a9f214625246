// A hostile user races the program: the name of a picture in a gallery that
// user owns is exchanged again and again with a link to a picture only root
// may read. No run publishes that picture as a copy, or as a rendition.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/copies_e2e.h"
#include "support/exchange_race.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::read_file;

constexpr uid_t kNobody = 65534;

// A copy of the picture `fixture` as a run makes it in a folder of its own.
std::string copy_of(const TempDir& dir, const std::string& fixture) {
  const std::string folder = dir / ("alone-" + fixture);
  copy_fixture(fixture, folder + "/" + fixture);
  const RunResult run = run_copies(folder, {"--copy", "thumbs=h16"});
  EXPECT_EQ(run.status, 0) << run.err;
  return read_file(folder + "/thumbs/" + fixture);
}

TEST(RacedLinks, ALinkExchangedWithAPictureNeverPublishesAnotherOwnersFile) {
  TempDir dir;
  const std::string gallery = dir / "gallery";
  copy_fixture("orient-1.jpg", gallery + "/x.jpg");
  copy_fixture("adobe-rgb.jpg", dir / "secret.jpg");
  ombrelta::testing::plant_foreign_link(dir / "secret.jpg", gallery + "/y");
  ASSERT_EQ(chown((gallery + "/x.jpg").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(gallery.c_str(), kNobody, kNobody), 0);
  const std::string secret = copy_of(dir, "adobe-rgb.jpg");
  ASSERT_NE(secret, copy_of(dir, "orient-1.jpg"));

  int refused = 0;
  const auto [copied, published] = ombrelta::testing::race_exchange(
      OMBRELTA_EXCHANGE_LOOP, gallery, "x.jpg", "y", gallery + "/thumbs/x.jpg", secret, 150, [&] {
        const RunResult result = run_copies(gallery, {"--force", "--copy", "thumbs=h16"});
        if (result.err.find("a link to a file of another owner: not read") != std::string::npos) {
          ++refused;
        }
      });
  EXPECT_EQ(published, 0) << "of 150 runs";
  // The race was run: some runs met the picture, some the link.
  EXPECT_GT(copied, 0);
  EXPECT_GT(refused, 0);
}

// A PNG picture of 32 x 24 pixels of one colour, by the vips program.
void make_png(const std::string& path, const std::string& colour) {
  const std::string command = "vips black '" + path + ".v' 32 24 --bands 3 && vips linear '" +
                              path + ".v' '" + path + "' '1 1 1' '" + colour + "' --uchar && rm '" +
                              path + ".v'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The rendition of the PNG picture `png` as a run makes it in a folder of
// its own.
std::string rendition_of(const TempDir& dir, const std::string& png) {
  const std::string folder = dir / ("alone-" + std::to_string(std::hash<std::string>()(png)));
  std::filesystem::create_directories(folder);
  ombrelta::testing::write_file(folder + "/a.png", read_file(png));
  const RunResult run = run_copies(folder, {"--copy", "thumbs=h16"});
  EXPECT_EQ(run.status, 0) << run.err;
  return read_file(folder + "/a.jpg");
}

// The same race on the source of a rendition: its rendition is never that
// of the other owner's picture.
TEST(RacedLinks, ALinkExchangedWithASourceNeverPublishesAnotherOwnersFile) {
  TempDir dir;
  const std::string gallery = dir / "gallery";
  std::filesystem::create_directories(gallery);
  make_png(gallery + "/x.png", "200 30 30");
  make_png(dir / "secret.png", "30 30 200");
  ombrelta::testing::plant_foreign_link(dir / "secret.png", gallery + "/y");
  ASSERT_EQ(chown((gallery + "/x.png").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(gallery.c_str(), kNobody, kNobody), 0);
  const std::string secret = rendition_of(dir, dir / "secret.png");
  ASSERT_NE(secret, rendition_of(dir, gallery + "/x.png"));

  int refused = 0;
  const auto [made, published] = ombrelta::testing::race_exchange(
      OMBRELTA_EXCHANGE_LOOP, gallery, "x.png", "y", gallery + "/x.jpg", secret, 100, [&] {
        const RunResult result = run_copies(gallery, {"--force", "--copy", "thumbs=h16"});
        if (result.err.find("a link to a file of another owner: not read") != std::string::npos) {
          ++refused;
        }
      });
  EXPECT_EQ(published, 0) << "of 100 runs";
  EXPECT_GT(made, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace ombrelta::copies::e2e
