// The watch's walks on real trees: which folders are held and watched, what
// a rescan finds new or gone, folders swapped for links, and the folders
// past the watch limit.
#include "watch/walker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "support/files.h"
#include "watch/inotify_source.h"

namespace ombrelta::watch {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Watches that record what they watch, refusing past `limit`.
class CountedWatches final : public Watches {
 public:
  // The default of 1000 is far above these trees, so only the limit test meets kLimit.
  explicit CountedWatches(std::size_t limit = 1000) : limit_(limit) {}
  // The descriptor is ignored; once `limit` folders are recorded each further add returns kLimit
  // and records nothing, so with a limit of 3 the fourth add is refused.
  Added add(FolderId folder, int) override {
    if (watched.size() >= limit_) return Added::kLimit;
    watched.insert(folder);
    return Added::kWatched;
  }
  // Removing a folder never watched erases nothing.
  void remove(FolderId folder) override { watched.erase(folder); }
  std::set<FolderId> watched;

 private:
  std::size_t limit_;
};

// Members are destroyed in reverse order, so the walker, which is given the tree and the watches,
// goes before both.
struct Held {
  explicit Held(const std::string& root, std::size_t limit = 1000) : watches(limit) {
    struct stat st {};
    EXPECT_EQ(stat(root.c_str(), &st), 0);
    // "root" is the name shown for the root, so each described line starts with it.
    tree = std::make_unique<HeldTree>(companion::open_folder(root), st, "root");
    // The walker is told the copy folder names: the first test expects a/thumbs found and watched,
    // but not as a gallery, and nothing below it.
    walker = std::make_unique<Walker>(*tree, watches, Strings{"thumbs", "medium"});
  }
  // "shown [gallery] [unwatched]" of each folder found, in order.
  Strings described(const std::vector<FoundFolder>& found) const {
    Strings lines;
    for (const FoundFolder& f : found) {
      std::string line = tree->shown(f.id);
      if (f.state.gallery) line += " gallery";
      if (f.watching == Watching::kUnwatched) line += " unwatched";
      lines.push_back(line);
    }
    return lines;
  }
  std::unique_ptr<HeldTree> tree;
  CountedWatches watches;
  std::unique_ptr<Walker> walker;
};

TEST(WatchWalker, TheFirstWalkHoldsAndWatchesWhatTheSiteWalks) {
  TempDir dir;
  const std::string r = dir / "r";
  write_file(r + "/index.txt", "Root\n");
  write_file(r + "/a/index.txt", "A\n");
  write_file(r + "/a/thumbs/x.jpg", "x");
  write_file(r + "/a/thumbs/inner/index.txt", "not walked into\n");
  write_file(r + "/b/c/index.txt", "C\n");
  write_file(r + "/.hidden/index.txt", "never\n");
  write_file(dir / "outside/index.txt", "outside\n");
  fs::create_symlink(dir / "outside", r + "/link");
  Held held(r);
  const Rescanned walk = held.walker->walk_all();
  Strings found = held.described(walk.found);
  // The root stays first; the rest come in an order the test does not fix, so only they are
  // sorted.
  std::sort(found.begin() + 1, found.end());
  // .hidden and the link are absent; root/b is found without an index text because it holds the
  // gallery c.
  EXPECT_EQ(found, (Strings{"root gallery", "root/a gallery", "root/a/thumbs", "root/b",
                            "root/b/c gallery"}));
  // Root, a, a/thumbs, b and b/c: five.
  EXPECT_EQ(held.watches.watched.size(), 5u);  // the copy folder too
  EXPECT_TRUE(walk.whole);
  EXPECT_TRUE(walk.lost.empty());
  EXPECT_TRUE(walk.problems.empty());
}

TEST(WatchWalker, ARescanWalksNewFoldersAndLosesThoseGoneOrSwapped) {
  TempDir dir;
  const std::string r = dir / "r";
  make_dir(r + "/keep");
  make_dir(r + "/gone/deeper");
  make_dir(r + "/swapped");
  make_dir(dir / "outside/inside");
  Held held(r);
  held.walker->walk_all();
  // The ids are taken now, since the rescan drops these folders from the tree.
  const FolderId gone = *held.tree->child(HeldTree::kRoot, "gone");
  const FolderId deeper = *held.tree->child(gone, "deeper");
  const FolderId swapped = *held.tree->child(HeldTree::kRoot, "swapped");

  fs::remove_all(r + "/gone");
  fs::remove(r + "/swapped");
  fs::create_symlink(dir / "outside", r + "/swapped");
  write_file(r + "/new/index.txt", "New\n");
  write_file(r + "/new/sub/index.txt", "Sub\n");
  // found holds only folders new to the tree, parent before child; lost names gone and swapped,
  // but not gone/deeper.
  const Rescanned rescan = held.walker->rescan(HeldTree::kRoot);
  EXPECT_EQ(held.described(rescan.found), (Strings{"root/new gallery", "root/new/sub gallery"}));
  std::vector<FolderId> lost = rescan.lost;
  std::sort(lost.begin(), lost.end());
  EXPECT_EQ(lost, (std::vector<FolderId>{gone, swapped}));
  // Their watches go with them; nothing behind the link is watched.
  EXPECT_FALSE(held.watches.watched.contains(deeper));
  EXPECT_FALSE(held.watches.watched.contains(swapped));
  // Each folder still held keeps exactly one watch.
  EXPECT_EQ(held.watches.watched.size(), held.tree->size());
  EXPECT_EQ(held.tree->size(), 4u);  // root, keep, new, new/sub
}

TEST(WatchWalker, LaterWholeWalksReportTheStateOfEveryKnownFolder) {
  TempDir dir;
  const std::string r = dir / "r";
  write_file(r + "/g/index.txt", "G\n");
  Held held(r);
  held.walker->walk_all();
  const FolderId g = *held.tree->child(HeldTree::kRoot, "g");
  const FolderState before = held.walker->check(g).state.value();
  write_file(r + "/g/a.jpg", "x");
  const Rescanned walk = held.walker->walk_all();
  EXPECT_TRUE(walk.found.empty());
  // One pair per known folder, the root first and then g.
  ASSERT_EQ(walk.seen.size(), 2u);
  EXPECT_EQ(walk.seen[1].first, g);
  // One new picture shows as exactly the kPictures difference.
  EXPECT_EQ(differences(before, walk.seen[1].second), kPictures);
}

TEST(WatchWalker, AFolderSwappedForALinkIsNotLookedInto) {
  TempDir dir;
  const std::string r = dir / "r";
  write_file(r + "/g/index.txt", "G\n");
  write_file(dir / "outside/index.txt", "Outside\n");
  Held held(r);
  held.walker->walk_all();
  const FolderId g = *held.tree->child(HeldTree::kRoot, "g");
  EXPECT_TRUE(held.walker->check(g).state->gallery);
  fs::rename(r + "/g", dir / "g-aside");
  fs::create_symlink(dir / "outside", r + "/g");
  // No state, rather than that of the link's target, which itself holds an index text.
  EXPECT_EQ(held.walker->check(g).state, std::nullopt);
}

TEST(WatchWalker, FoldersPastTheWatchLimitAreFoundUnwatched) {
  TempDir dir;
  const std::string r = dir / "r";
  for (const char* name : {"a", "b", "c", "d"}) make_dir(r + "/" + name);
  // Root, a, b, c and d against a limit of 3: three watched, two not.
  Held held(r, 3);
  const Rescanned walk = held.walker->walk_all();
  const auto unwatched = std::count_if(walk.found.begin(), walk.found.end(), [](const auto& f) {
    return f.watching == Watching::kUnwatched;
  });
  EXPECT_EQ(unwatched, 2);
  // Set once any add has been refused.
  EXPECT_TRUE(held.walker->limit_reached());
}

TEST(WatchWalker, WatchesAFolderWithTheRealSource) {
  TempDir dir;
  const std::string r = dir / "r";
  make_dir(r + "/g");
  // The real source takes the place of the counted watches here.
  InotifySource source;
  struct stat st {};
  ASSERT_EQ(stat(r.c_str(), &st), 0);
  HeldTree tree(companion::open_folder(r), st, r);
  Walker walker(tree, source, {});
  walker.walk_all();
  write_file(r + "/g/a.jpg", "x");
  std::vector<Event> events;
  // A deadline of now returns at once with what is queued; the write already happened, so its
  // event is there.
  ASSERT_TRUE(source.wait(source.now(), {}, events));
  ASSERT_FALSE(events.empty());
  const auto* name = std::get_if<NameEvent>(&events.front());
  ASSERT_NE(name, nullptr);
  // The event carries the FolderId the walker gave g when it added g's watch.
  EXPECT_EQ(name->folder, *tree.child(HeldTree::kRoot, "g"));
  EXPECT_EQ(name->name, "a.jpg");
}

}  // namespace
}  // namespace ombrelta::watch
