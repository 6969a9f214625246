/*
 * Tests UnfinishedFiles, which makes unfinished copy files in an open folder and then publishes
 * them under a final name, finishes them, or abandons them. Each test opens a TempDir as a folder
 * descriptor and calls create to get a File with a name and a descriptor. It then ends that file
 * with finish, publish or abandon, and uses names_in to see what is left in the folder. A stop
 * token given to the constructor removes the files still pending, and after a stop, create and
 * finish report stopped. remove_unfinished is tested on its own, against the names a killed run
 * leaves behind.
 */
#include "copymaker/unfinished_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "support/files.h"

namespace ombrelta::copymaker {
namespace {

using ombrelta::testing::read_file;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;

// Returns the folder's listing as a set, so tests compare contents and the order of the listing
// does not matter.
std::set<std::string> names_in(int dir) {
  std::vector<std::string> names;
  companion::list_names(dir, names);
  return {names.begin(), names.end()};
}

// Each of the 200 created names must match is_unfinished_copy_name and must not be picked up by
// the index program's listing.
TEST(UnfinishedFiles, NamesNoListingOfTheIndexProgramPicksUp) {
  TempDir tmp;
  const companion::UniqueFd dir = companion::open_folder(tmp.path());
  UnfinishedFiles files;
  for (int i = 0; i < 200; ++i) {
    companion::Result<UnfinishedFiles::File> file = files.create(dir.get());
    ASSERT_TRUE(file.done());
    const std::string name = file.value().name;
    EXPECT_TRUE(is_unfinished_copy_name(name)) << name;
    // The check is find, not a suffix test, so a type appearing anywhere in the name fails; for
    // example ".jp" also covers ".jpg" and ".mp" covers ".mp4".
    for (const char* type : {".htm", ".jp", ".gif", ".doc", ".txt", ".mp", ".xls", ".pp", ".pas",
                             ".exe", ".swf", ".wmv"}) {
      EXPECT_EQ(name.find(type), std::string::npos) << name;
    }
    // Abandoning each file removes it, and the empty listing after the loop confirms that none was
    // left.
    files.abandon(dir.get(), name);
  }
  EXPECT_TRUE(names_in(dir.get()).empty());
  // These are near misses of the accepted shape and each must be rejected: 15 hex digits,
  // upper-case hex, 17 digits, no leading dot, and a different suffix.
  for (const char* name :
       {".ombrelta-copy-0123456789abcde", ".ombrelta-copy-0123456789ABCDEF",
        ".ombrelta-copy-0123456789abcdef0", "ombrelta-copy-0123456789abcdef", ".ombrelta-copies"}) {
    EXPECT_FALSE(is_unfinished_copy_name(name)) << name;
  }
}

// A finished file replaces what had its name; a link there is replaced,
// its target never written.
TEST(UnfinishedFiles, FinishingReplacesTheNameNeverWritingThroughALink) {
  TempDir tmp;
  write_file(tmp / "target.txt", "keep me");
  write_file(tmp / "old.jpg", "old");
  // link.jpg points at target.txt, so a finish that followed the link would put "copy" into
  // target.txt.
  ASSERT_EQ(symlink("target.txt", (tmp / "link.jpg").c_str()), 0);
  const companion::UniqueFd dir = companion::open_folder(tmp.path());
  UnfinishedFiles files;
  // Three cases are covered: replacing a regular file, replacing a symlink, and a name that is not
  // there yet.
  for (const char* final_name : {"old.jpg", "link.jpg", "new.jpg"}) {
    companion::Result<UnfinishedFiles::File> file = files.create(dir.get());
    ASSERT_TRUE(file.done());
    ASSERT_EQ(write(file.value().fd.get(), "copy", 4), 4);
    ASSERT_TRUE(files.finish(dir.get(), file.value().name, final_name).done());
    EXPECT_EQ(read_file(tmp / final_name), "copy");
  }
  struct stat st {};
  // lstat, unlike stat, examines the link entry itself, which must now be a regular file.
  ASSERT_EQ(lstat((tmp / "link.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read_file(tmp / "target.txt"), "keep me");
  // After three finishes no unfinished names remain, and target.txt is still there.
  EXPECT_EQ(names_in(dir.get()),
            (std::set<std::string>{"link.jpg", "new.jpg", "old.jpg", "target.txt"}));
}

// Publishing tells what failed as the user reads it, and leaves no
// unfinished file either way.
TEST(UnfinishedFiles, PublishingTellsWhatFailedAndLeavesNoUnfinishedFile) {
  TempDir tmp;
  ombrelta::testing::make_dir(tmp / "taken");
  write_file(tmp / "taken/inside", "x");
  const companion::UniqueFd dir = companion::open_folder(tmp.path());
  UnfinishedFiles files;
  // The failing path and the succeeding path must behave the same with and without syncing.
  for (const bool synced : {false, true}) {
    companion::Result<UnfinishedFiles::File> file = files.create(dir.get());
    ASSERT_TRUE(file.done());
    // "taken" is a folder that is not empty, so renaming a file over it fails with EISDIR, which
    // comes back as the reason text checked below.
    const companion::Result<> placed =
        files.publish(dir.get(), file.value().fd.get(), file.value().name, "taken", synced);
    ASSERT_TRUE(placed.failed());
    EXPECT_EQ(placed.reason(), "cannot be renamed into place: Is a directory");
    // The failed publish must already have removed its own unfinished file, because the final
    // listing may hold only new.jpg and taken.
    file = files.create(dir.get());
    ASSERT_TRUE(file.done());
    ASSERT_EQ(write(file.value().fd.get(), "copy", 4), 4);
    ASSERT_TRUE(
        files.publish(dir.get(), file.value().fd.get(), file.value().name, "new.jpg", synced)
            .done());
    EXPECT_EQ(read_file(tmp / "new.jpg"), "copy");
    EXPECT_EQ(names_in(dir.get()), (std::set<std::string>{"new.jpg", "taken"}));
  }
}

// A stop removes every unfinished file at once; after it no file starts or
// finishes.
TEST(UnfinishedFiles, AStopRemovesThemAndLetsNoneStartOrFinish) {
  TempDir tmp;
  ombrelta::testing::make_dir(tmp / "a");
  ombrelta::testing::make_dir(tmp / "b");
  const companion::UniqueFd a = companion::open_folder(tmp / "a"),
                            b = companion::open_folder(tmp / "b");
  std::stop_source stop;
  // The stop acts right away: the listings taken just after request_stop already show both folders
  // empty.
  UnfinishedFiles files(stop.get_token());
  companion::Result<UnfinishedFiles::File> first = files.create(a.get()),
                                           second = files.create(b.get()),
                                           third = files.create(b.get());
  ASSERT_TRUE(first.done() && second.done() && third.done());
  // third is abandoned before the stop, so two files remain across the two folders.
  files.abandon(b.get(), third.value().name);
  EXPECT_EQ(names_in(a.get()).size() + names_in(b.get()).size(), 2u);
  stop.request_stop();
  EXPECT_TRUE(files.stopped());
  EXPECT_TRUE(names_in(a.get()).empty());
  EXPECT_TRUE(names_in(b.get()).empty());

  // first's file is already gone, yet finish reports stopped rather than a missing file.
  EXPECT_TRUE(files.finish(a.get(), first.value().name, "a.jpg").stopped());
  EXPECT_TRUE(files.create(a.get()).stopped());
  EXPECT_TRUE(names_in(a.get()).empty());
}

TEST(UnfinishedFiles, LeftoversOfAKilledRunAreRemovedAndNothingElse) {
  TempDir tmp;
  // Only the two names with exactly 16 lower-case hex digits after the prefix are leftovers; a
  // name ending in a non-hex character, a different suffix and ordinary pictures all stay.
  for (const char* name :
       {".ombrelta-copy-0123456789abcdef", ".ombrelta-copy-fedcba9876543210", "a.jpg",
        ".ombrelta-copies", ".ombrelta-copy-0123456789abcdeX", "m_b.jpg"}) {
    write_file(tmp / name, "x");
  }
  const companion::UniqueFd dir = companion::open_folder(tmp.path());
  remove_unfinished(dir.get());
  EXPECT_EQ(names_in(dir.get()),
            (std::set<std::string>{"a.jpg", ".ombrelta-copies", ".ombrelta-copy-0123456789abcdeX",
                                   "m_b.jpg"}));
}

}  // namespace
}  // namespace ombrelta::copymaker
