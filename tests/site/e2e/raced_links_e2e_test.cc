// A hostile user races a site run: the name of a picture in a gallery that
// user owns is exchanged again and again with a link to a picture only root
// may read. No run publishes that picture as a copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/site_e2e.h"

namespace ombrelta::site::e2e {
namespace {

using ombrelta::testing::exists;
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
  ASSERT_EQ(chmod((dir / "secret.jpg").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "secret.jpg").c_str(), (gallery + "/y").c_str()), 0);
  ASSERT_EQ(lchown((gallery + "/y").c_str(), kNobody, kNobody), 0);
  for (const std::string& path : {gallery + "/x.jpg", gallery + "/index.txt", gallery}) {
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  const std::string secret = copy_of(dir, "adobe-rgb.jpg");
  ASSERT_NE(secret, copy_of(dir, "orient-1.jpg"));

  const pid_t loop = ombrelta::testing::start_child({OMBRELTA_EXCHANGE_LOOP, gallery, "x.jpg", "y"},
                                                    dir.path(), 0, 1, 2);
  ASSERT_GT(loop, 0);
  int published = 0, copied = 0;
  for (int run = 0; run < 60; ++run) {
    run_site(gallery, {"--force", "--copy", "small=h16"});
    const std::string copy = gallery + "/small/x.jpg";
    if (!exists(copy)) continue;
    ++copied;
    if (read_file(copy) == secret) ++published;
    unlink(copy.c_str());
  }
  kill(loop, SIGTERM);
  ombrelta::testing::wait_for_child(loop, 10);
  EXPECT_EQ(published, 0) << "of 60 runs";
  EXPECT_GT(copied, 0);
}

}  // namespace
}  // namespace ombrelta::site::e2e
