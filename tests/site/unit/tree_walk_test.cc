// Which folders of a tree are galleries, in which order, and what links
// them.
#include "site/tree_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace ombrelta::site {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// "shown <- parent shown" for each gallery, "!" when the parent does not
// list it.
Strings described(const Tree& tree) {
  Strings lines;
  for (const Gallery& gallery : tree.galleries) {
    std::string line = gallery.shown;
    if (gallery.parent) {
      line += " <- " + tree.galleries[*gallery.parent].shown;
      if (!gallery.listed_by_parent) line += " !";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(TreeWalk, GalleriesInWalkOrderWithTheirParents) {
  TempDir dir;
  const std::string root = dir / "site";
  for (const char* gallery :
       {"", "/b", "/B2", "/a", "/a/x", "/b/y/z", "/b/y/z/w", "/Zed", "/_u", "/c d"}) {
    write_file(root + gallery + "/index.txt", "Title\r\n");
  }
  make_dir(root + "/empty");
  // The index program's listing order: by upper-cased bytes, "_" after "Z".
  EXPECT_EQ(described(walk_tree(root, {})),
            (Strings{root, root + "/a <- " + root, root + "/a/x <- " + root + "/a",
                     root + "/b <- " + root, root + "/b/y/z",
                     root + "/b/y/z/w <- " + root + "/b/y/z", root + "/B2 <- " + root,
                     root + "/c d <- " + root, root + "/Zed <- " + root, root + "/_u <- " + root}));
  // The current folder: shown by paths below it.
  const std::string old = std::filesystem::current_path();
  ASSERT_EQ(chdir(root.c_str()), 0);
  const Tree here = walk_tree("", {});
  ASSERT_EQ(chdir(old.c_str()), 0);
  ASSERT_EQ(here.galleries.size(), 10u);
  EXPECT_EQ(here.galleries[0].shown, ".");
  EXPECT_EQ(here.galleries[0].path, ".");
  EXPECT_EQ(here.galleries[2].shown, "a/x");
  EXPECT_EQ(here.galleries[2].path, "./a/x");
  // A root given with a slash at its end.
  EXPECT_EQ(walk_tree(root + "/b/", {}).galleries[1].shown, root + "/b/y/z");
}

// Links, dot folders and copy folders are never entered; index.txt counts
// only as a regular file of that exact name.
TEST(TreeWalk, WhatIsLeftAlone) {
  TempDir dir;
  const std::string root = dir / "site";
  write_file(root + "/index.txt", "Root\r\n");
  write_file(dir / "outside/index.txt", "Outside\r\n");
  ASSERT_EQ(symlink((dir / "outside").c_str(), (root + "/linked").c_str()), 0);
  write_file(root + "/.hidden/index.txt", "Hidden\r\n");
  write_file(root + "/thumbs/index.txt", "Copies\r\n");
  write_file(root + "/big/index.txt", "Copies too\r\n");
  write_file(root + "/Thumbs/index.txt", "Not a copy folder: letter case counts\r\n");
  write_file(root + "/upper/INDEX.TXT", "Not index.txt\r\n");
  make_dir(root + "/folder/index.txt");
  write_file(root + "/target.txt", "Linked\r\n");
  make_dir(root + "/link");
  ASSERT_EQ(symlink("../target.txt", (root + "/link/index.txt").c_str()), 0);
  EXPECT_EQ(described(walk_tree(root, {"thumbs", "big"})),
            (Strings{root, root + "/Thumbs <- " + root}));
}

// A read-only folder is walked, but the index program above does not list
// its pages.
TEST(TreeWalk, ReadOnlyFoldersAreNotListedByTheirParent) {
  TempDir dir;
  const std::string root = dir / "site";
  write_file(root + "/index.txt", "Root\r\n");
  write_file(root + "/ro/index.txt", "Read-only\r\n");
  write_file(root + "/ro/in/index.txt", "Inside\r\n");
  ASSERT_EQ(chmod((root + "/ro").c_str(), 0555), 0);
  EXPECT_EQ(described(walk_tree(root, {})),
            (Strings{root, root + "/ro <- " + root + " !", root + "/ro/in <- " + root + "/ro"}));
}

TEST(TreeWalk, ARootThatCannotBeReadIsAProblem) {
  TempDir dir;
  const Tree tree = walk_tree(dir / "missing", {});
  EXPECT_TRUE(tree.galleries.empty());
  ASSERT_EQ(tree.problems.size(), 1u);
  EXPECT_EQ(tree.problems[0].shown, dir / "missing");
  EXPECT_EQ(tree.problems[0].text, "No such file or directory");
  EXPECT_FALSE(tree.problems[0].gallery);  // no gallery: it counts on its own
}

}  // namespace
}  // namespace ombrelta::site
