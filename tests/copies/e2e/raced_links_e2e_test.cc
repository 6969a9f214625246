// A hostile user races the program: the name of a picture in a gallery that
// user owns is exchanged again and again with a link to a picture only root
// may read. No run publishes that picture as a copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/copies_e2e.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::exists;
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
  ASSERT_EQ(chmod((dir / "secret.jpg").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "secret.jpg").c_str(), (gallery + "/y").c_str()), 0);
  ASSERT_EQ(lchown((gallery + "/y").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown((gallery + "/x.jpg").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(gallery.c_str(), kNobody, kNobody), 0);
  const std::string secret = copy_of(dir, "adobe-rgb.jpg");
  ASSERT_NE(secret, copy_of(dir, "orient-1.jpg"));

  const pid_t loop = ombrelta::testing::start_child({OMBRELTA_EXCHANGE_LOOP, gallery, "x.jpg", "y"},
                                                    dir.path(), 0, 1, 2);
  ASSERT_GT(loop, 0);
  int published = 0, copied = 0, refused = 0;
  for (int run = 0; run < 150; ++run) {
    const RunResult result = run_copies(gallery, {"--force", "--copy", "thumbs=h16"});
    if (result.err.find("a link to a file of another owner: not read") != std::string::npos) {
      ++refused;
    }
    const std::string copy = gallery + "/thumbs/x.jpg";
    if (!exists(copy)) continue;
    ++copied;
    if (read_file(copy) == secret) ++published;
    unlink(copy.c_str());
  }
  kill(loop, SIGTERM);
  ombrelta::testing::wait_for_child(loop, 10);
  EXPECT_EQ(published, 0) << "of 150 runs";
  // The race was run: some runs met the picture, some the link.
  EXPECT_GT(copied, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace ombrelta::copies::e2e
