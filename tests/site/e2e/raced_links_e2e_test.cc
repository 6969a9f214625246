// A hostile user races a site run: the name of a picture in a gallery that
// user owns is exchanged again and again with a link to a picture only root
// may read. No run publishes that picture as a copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/site_e2e.h"
#include "support/exchange_race.h"

namespace ombrelta::site::e2e {
namespace {

using ombrelta::testing::read_file;
using ombrelta::testing::write_file;

constexpr uid_t kNobody = 65534;

std::string fixture(const std::string& name) {
  return read_file(std::string(OMBRELTA_FIXTURES) + "/" + name);
}

// The copy of the picture `fixture` a site run makes in a gallery of its own.
std::string copy_of(const TempDir& dir, const std::string& name) {
  const std::string gallery = dir / ("alone-" + name);
  write_file(gallery + "/index.txt", "Alone\r\n");
  write_file(gallery + "/" + name, fixture(name));
  const RunResult run = run_site(gallery, {"--copy", "small=h16"});
  EXPECT_EQ(run.status, 0) << run.err;
  return read_file(gallery + "/small/" + name);
}

TEST(RacedLinks, ALinkExchangedWithAPictureNeverPublishesAnotherOwnersFile) {
  TempDir dir;
  const std::string gallery = dir / "site";
  write_file(gallery + "/index.txt", "Shared\r\n");
  write_file(gallery + "/x.jpg", fixture("orient-1.jpg"));
  write_file(dir / "secret.jpg", fixture("adobe-rgb.jpg"));
  ombrelta::testing::plant_foreign_link(dir / "secret.jpg", gallery + "/y");
  for (const std::string& path : {gallery + "/x.jpg", gallery + "/index.txt", gallery}) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  const std::string secret = copy_of(dir, "adobe-rgb.jpg");
  ASSERT_NE(secret, copy_of(dir, "orient-1.jpg"));

  const auto [copied, published] = ombrelta::testing::race_exchange(
      OMBRELTA_EXCHANGE_LOOP, gallery, "x.jpg", "y", gallery + "/small/x.jpg", secret, 60, [&] {
        run_site(gallery, {"--force", "--copy", "small=h16"});
      });
  EXPECT_EQ(published, 0) << "of 60 runs";
  EXPECT_GT(copied, 0);
}

}  // namespace
}  // namespace ombrelta::site::e2e
