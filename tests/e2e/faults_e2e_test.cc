// Failures of the real system: a full disk behind the index page, standard
// output into a pipe nobody reads. The run ends with the error number, never
// with status 0 and never by a silent kill.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "e2e/e2e.h"
#include "e2e/mounts.h"

namespace ombrelta::e2e {
namespace {

TEST(FaultsE2e, PagesOnAFullDiskEndWithError112) {
  // Without pictures the index page is the first page written; with one, its
  // slideshow page is.
  struct Case {
    const char* page;
    bool picture;
  };
  for (const Case& c : {Case{"index.html", false}, Case{"zdia0001.html", true}}) {
    TempDir dir;
    std::string why_not;
    const auto disk = Mount::tmpfs(dir.path(), 512, why_not);
    if (!disk) GTEST_SKIP() << why_not;
    const std::string site = dir / "site";
    write_file(site + "/index.txt", "Title\nintro\n");
    write_file(site + "/thumbs/m_a.jpg", "copy");
    if (c.picture) write_file(site + "/a.jpg", "picture");
    write_file(site + "/" + c.page, "the old page");
    fill_disk(dir.path());
    const RunResult r = run_ombrelta(site);
    EXPECT_EQ(r.status, 112) << c.page;
    EXPECT_EQ(r.out, std::string(kBanner) + "Runtime error 112 (disk full: " + c.page + ")\n");
    EXPECT_EQ(read_file(site + "/" + c.page), "the old page");
    if (c.picture) {
      EXPECT_EQ(read_file(site + "/thumbs/a.jpg"), "copy") << "the rename done before stays done";
      EXPECT_FALSE(exists(site + "/thumbs/m_a.jpg"));
    }
  }
}

TEST(FaultsE2e, StandardOutputIntoAClosedPipeEndsWithError109) {
  TempDir dir;
  write_file(dir / "a.jpg", "picture");
  EXPECT_EQ(run_ombrelta_to_closed_pipe(dir.path()), 109);
  EXPECT_FALSE(exists(dir / "index.html")) << "the banner failed: nothing else is done";
  EXPECT_EQ(run_ombrelta_to_closed_pipe(dir.path(), {"-?"}), 109) << "the help request too";
}

TEST(FaultsE2e, PagesThatArePipesNeitherHangNorSucceed) {
  if (under_wine())
    GTEST_SKIP() << "Windows folders hold no FIFOs; Wine opens a Linux FIFO like a plain file";
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "index.html").c_str(), 0644), 0);
  RunResult r = run_ombrelta(dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kBanner) + "Unable to create index.html\a\n");

  TempDir slides;
  write_file(slides / "index.txt", "");
  write_file(slides / "a.jpg", "picture");
  ASSERT_EQ(mkfifo((slides / "zdia0001.html").c_str(), 0644), 0);
  r = run_ombrelta(slides.path());
  EXPECT_EQ(r.status, 31);
  EXPECT_EQ(r.out, std::string(kBanner) + "Runtime error 31 (general failure: zdia0001.html)\n");
}

}  // namespace
}  // namespace ombrelta::e2e
