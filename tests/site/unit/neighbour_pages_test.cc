// What a neighbour's table shows of a gallery's index page.
#include "site/neighbour_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "companion/files.h"
#include "support/files.h"

namespace ombrelta::site {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;

TEST(NeighbourPages, ThereOrNotAndTheTitleTheIndexProgramReads) {
  TempDir dir;
  make_dir(dir / "none");
  write_file(dir / "plain/index.html",
             "<html><head>\r\n<title>Summer &amp; sea</title></head></html>\r\n");
  write_file(dir / "untitled/index.html", "<html></html>\r\n");
  write_file(dir / "open/index.html", "<title>Runs on\r\nto the next line</title>\r\n");
  make_dir(dir / "linked");
  ASSERT_EQ(symlink("../plain/index.html", (dir / "linked/index.html").c_str()), 0);
  make_dir(dir / "folder/index.html");
  make_dir(dir / "fifo");
  ASSERT_EQ(mkfifo((dir / "fifo/index.html").c_str(), 0600), 0);
  const auto state = [&](const std::string& folder) {
    const companion::UniqueFd fd = companion::open_folder(dir / folder);
    EXPECT_TRUE(fd) << folder;
    return page_state(fd.get());
  };
  EXPECT_EQ(state("none"), (PageState{false, ""}));
  EXPECT_EQ(state("plain"), (PageState{true, "Summer &amp; sea"}));
  EXPECT_EQ(state("untitled"), (PageState{true, ""}));
  EXPECT_EQ(state("open"), (PageState{true, "Runs on"}));
  // Not read through a link, nor as a folder or a FIFO: there, but of no
  // title yet.
  EXPECT_EQ(state("linked"), (PageState{true, ""}));
  EXPECT_EQ(state("folder"), (PageState{true, ""}));
  EXPECT_EQ(state("fifo"), (PageState{true, ""}));
}

}  // namespace
}  // namespace ombrelta::site
