// What a neighbour's table shows of a gallery's index page.
#include "site/neighbour_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
  EXPECT_EQ(page_state(dir / "none"), (PageState{false, ""}));
  EXPECT_EQ(page_state(dir / "plain"), (PageState{true, "Summer &amp; sea"}));
  EXPECT_EQ(page_state(dir / "untitled"), (PageState{true, ""}));
  EXPECT_EQ(page_state(dir / "open"), (PageState{true, "Runs on"}));
  // Not read through a link, nor as a folder: there, but of no title yet.
  EXPECT_EQ(page_state(dir / "linked"), (PageState{true, ""}));
  EXPECT_EQ(page_state(dir / "folder"), (PageState{true, ""}));
}

}  // namespace
}  // namespace ombrelta::site
