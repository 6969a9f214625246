// The held tree: folders reached again from the root one name at a time,
// refused when swapped since they were walked; numbers given again only
// once forgotten.
#include "watch/held_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/files.h"

namespace ombrelta::watch {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
namespace fs = std::filesystem;

// lstat does not follow a final link, so the stat describes the entry itself.
struct stat status(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The tree holds the root's descriptor, its status and its path as the name it shows.
std::unique_ptr<HeldTree> hold(const std::string& root) {
  return std::make_unique<HeldTree>(companion::open_folder(root), status(root), root);
}

TEST(WatchHeldTree, ReachesFoldersOnlyAsTheyWereWalked) {
  struct Case {
    const char* what;
    void (*change)(const std::string& root);
    bool reached;
  };
  // A renamed root is still reached, while any swap below it is refused. Even a link to the very
  // folder moved aside, as in the fourth case, is not followed.
  const Case cases[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"the root renamed", [](const std::string& root) { fs::rename(root, root + "-moved"); },
       true},
      {"swapped for a link to a folder outside",
       [](const std::string& root) {
         fs::rename(root + "/a/b", root + "/../b-aside");
         fs::create_symlink(root + "/../outside", root + "/a/b");
       },
       false},
      {"a folder above swapped for a link",
       [](const std::string& root) {
         fs::rename(root + "/a", root + "/../a-aside");
         fs::create_symlink(root + "/../a-aside", root + "/a");
       },
       false},
      {"swapped for another folder",
       [](const std::string& root) {
         fs::rename(root + "/a/b", root + "/b-aside");
         make_dir(root + "/a/b");
       },
       false},
      {"removed", [](const std::string& root) { fs::remove_all(root + "/a/b"); }, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string root = dir / "root";
    make_dir(root + "/a/b");
    make_dir(dir / "outside");
    write_file(root + "/a/b/mark", "b");
    auto tree = hold(root);
    const FolderId a = *tree->add(HeldTree::kRoot, "a", status(root + "/a"));
    const FolderId b = *tree->add(a, "b", status(root + "/a/b"));
    // The change comes after a and b were added with their status, so the swap is only met when b
    // is opened.
    c.change(root);
    std::string why;
    // On refusal `why` carries the reason, which is printed when a case fails.
    const companion::UniqueFd opened = tree->open(b, why);
    EXPECT_EQ(static_cast<bool>(opened), c.reached) << c.what << ": " << why;
    if (opened) {
      std::string reason;
      // Reading mark through the opened folder shows it is b itself.
      EXPECT_TRUE(companion::open_to_read(opened.get(), "mark", reason)) << c.what;
    }
  }
}

TEST(WatchHeldTree, NumbersAreGivenAgainOnlyOnceForgotten) {
  TempDir dir;
  const std::string root = dir / "root";
  make_dir(root + "/a/b");
  make_dir(root + "/c");
  auto tree = hold(root);
  const FolderId a = *tree->add(HeldTree::kRoot, "a", status(root + "/a"));
  const FolderId b = *tree->add(a, "b", status(root + "/a/b"));
  EXPECT_EQ(tree->shown(b), root + "/a/b");
  EXPECT_EQ(tree->child(a, "b"), b);
  // The same folder again (a mount inside the tree) is not held twice.
  EXPECT_EQ(tree->add(HeldTree::kRoot, "again", status(root + "/a")), std::nullopt);

  // Detaching a returns it and every folder below it, and size then counts only the root.
  EXPECT_EQ(tree->detach(a), (std::vector<FolderId>{a, b}));
  EXPECT_FALSE(tree->attached(b));
  EXPECT_EQ(tree->size(), 1u);
  // Detached numbers are not given again, so c gets a new one.
  const FolderId c = *tree->add(HeldTree::kRoot, "c", status(root + "/c"));
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  // Once b is forgotten its number is free, and the next add takes it.
  tree->forget(b);
  EXPECT_EQ(*tree->add(HeldTree::kRoot, "a", status(root + "/a")), b);
}

}  // namespace
}  // namespace ombrelta::watch
