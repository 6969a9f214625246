// Whole runs of the copy maker in temporary folders, with the fake image
// library: which copies are made, under which names, and when nothing is.
#include "copymaker/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "copymaker/fact_store.h"
#include "support/copy_run.h"
#include "support/files.h"

namespace ombrelta::copies::testing {
namespace {

using copymaker::PictureReport;
using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::TempDir;
using Strings = std::vector<std::string>;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

void set_mtime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class CopyRunTest : public ::testing::Test {
 protected:
  std::string pics(const std::string& relative = "") const {
    return relative.empty() ? dir_ / "pics" : dir_ / ("pics/" + relative);
  }
  // A fake picture, or a copy, dated `seconds` after the epoch.
  void picture(const std::string& name, const std::string& text, time_t seconds = 1'000'000'000) {
    ombrelta::testing::write_file(pics(name), text);
    set_mtime(pics(name), seconds);
  }
  CopyRun run(const Strings& copies = {"thumbs=h160", "medium=1600x1200"}) {
    copymaker::CopySettings settings = settings_of(copies);
    settings.force = force_;
    settings.dry_run = dry_run_;
    settings.jobs = jobs_;
    return run_copies({pics()}, settings, imaging_);
  }
  Strings names(const std::string& folder) const {
    std::vector<std::string> names;
    companion::list_names(companion::open_folder(pics(folder)).get(), names);
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  FakeImaging imaging_;
  bool force_ = false, dry_run_ = false;
  int jobs_ = 1;
};

TEST_F(CopyRunTest, MakesTheMissingCopiesOfEachPictureFromOneDecode) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  picture("b.gif", fake_picture("gif", 300, 200));
  picture("small.jpg", fake_picture("jpeg", 150, 100));
  const CopyRun first = run();
  // Each picture's copies in the order they are made: most pixels first.
  EXPECT_EQ(first.made(),
            (Strings{"medium/a.jpg (1600x1066, missing)", "thumbs/a.jpg (240x160, missing)",
                     "thumbs/b.gif (240x160, missing)"}));
  EXPECT_EQ(first.of("small.jpg").outcome, PictureReport::Outcome::kUpToDate);  // fits both sizes
  EXPECT_EQ(imaging_.decodes, 2);
  EXPECT_EQ(read_file(pics("thumbs/a.jpg")), fake_picture("jpeg", 240, 160));
  EXPECT_EQ(read_file(pics("medium/a.jpg")), fake_picture("jpeg", 1600, 1066));
  EXPECT_EQ(read_file(pics("thumbs/b.gif")), fake_picture("gif", 240, 160));
  EXPECT_EQ(names("medium"), (Strings{".ombrelta-copies", "a.jpg"}));
  EXPECT_EQ(read_file(pics("a.jpg")), fake_picture("jpeg", 2000, 1333));
}

// The copies of the first run, and what the fact files remember, leave the
// next run nothing to read: not even the image library is loaded.
TEST_F(CopyRunTest, ASecondRunReadsNoPictureAndTouchesNoCopy) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  picture("small.gif", fake_picture("gif", 100, 100));
  picture("thumbs/small.gif",
          fake_picture("gif", 100, 100));  // a copy although it fits: left alone
  run();
  const auto before = stat_of(pics("thumbs/a.jpg"));
  imaging_.headers_read = imaging_.decodes = imaging_.loads = 0;
  const CopyRun second = run();
  EXPECT_TRUE(second.made().empty());
  EXPECT_EQ(second.of("a.jpg").outcome, PictureReport::Outcome::kUpToDate);
  EXPECT_EQ(imaging_.loads, 0);
  EXPECT_EQ(imaging_.headers_read, 0);
  EXPECT_EQ(imaging_.decodes, 0);
  const auto after = stat_of(pics("thumbs/a.jpg"));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

// Copies found are made again for these reasons only.
TEST_F(CopyRunTest, WhyACopyIsMadeAgain) {
  const time_t picture_time = 1'000'000'000, later = picture_time + 10;
  picture("a.jpg", fake_picture("jpeg", 2000, 1333), picture_time);
  struct Case {
    const char* copy;
    std::string text;
    time_t time;
    const char* reason;  // nullptr: up to date
  } cases[] = {
      {"up/a.jpg", fake_picture("jpeg", 240, 160), later, nullptr},
      {"same/a.jpg", fake_picture("jpeg", 240, 160), picture_time, nullptr},
      {"older/a.jpg", fake_picture("jpeg", 240, 160), picture_time - 1, "older than the picture"},
      {"small/a.jpg", fake_picture("jpeg", 96, 64), later, "96x64 now"},
      {"gif/a.jpg", fake_picture("gif", 240, 160), later, "not a JPEG"},
      {"junk/a.jpg", "junk", later, "unreadable"},
  };
  Strings copies, expected;
  for (const Case& c : cases) {
    picture(c.copy, c.text, c.time);
    const std::string folder = std::string(c.copy).substr(0, std::string(c.copy).find('/'));
    copies.push_back(folder + "=h160");
    if (c.reason) expected.push_back(std::string(c.copy) + " (240x160, " + c.reason + ")");
  }
  EXPECT_EQ(run(copies).made(), expected);
  EXPECT_TRUE(run(copies).made().empty());
  force_ = true;
  EXPECT_EQ(run(copies).made().size(), std::size(cases));
  EXPECT_EQ(run(copies).made().front(), "up/a.jpg (240x160, forced)");
}

// A copy that cannot be opened to read its header is made again, with the
// reason it could not be opened.
TEST_F(CopyRunTest, ACopyThatCannotBeOpenedIsMadeAgainWithTheReason) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  ombrelta::testing::make_dir(pics("thumbs"));
  ASSERT_EQ(mkfifo(pics("thumbs/a.jpg").c_str(), 0644), 0);
  set_mtime(pics("thumbs/a.jpg"), 1'000'000'010);
  dry_run_ = true;
  EXPECT_EQ(run({"thumbs=h160"}).made(),
            (Strings{"thumbs/a.jpg (240x160, unreadable: not a regular file)"}));
  dry_run_ = false;
  EXPECT_EQ(run({"thumbs=h160"}).made().size(), 1u);
  EXPECT_EQ(read_file(pics("thumbs/a.jpg")), fake_picture("jpeg", 240, 160));
}

// The copy of a.jpg is the name equal to it ignoring case; an m_ copy waits
// for the index program's rename and is left alone.
TEST_F(CopyRunTest, CopiesAreFoundAsTheIndexProgramFindsThem) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  picture("b.jpg", fake_picture("jpeg", 2000, 1333));
  picture("c.jpg", fake_picture("jpeg", 2000, 1333));
  picture("thumbs/A.JPG", fake_picture("jpeg", 96, 64), 1'000'000'010);
  picture("thumbs/m_b.jpg", fake_picture("jpeg", 96, 64), 1'000'000'010);
  picture("thumbs/M_C.JPG", "anything");
  picture("thumbs/c.jpg", "anything");
  const CopyRun first = run({"thumbs=h160"});
  EXPECT_EQ(first.made(), (Strings{"thumbs/A.JPG (240x160, 96x64 now)"}));
  EXPECT_EQ(names("thumbs"), (Strings{".ombrelta-copies", "A.JPG", "M_C.JPG", "c.jpg", "m_b.jpg"}));
  EXPECT_EQ(read_file(pics("thumbs/m_b.jpg")), fake_picture("jpeg", 96, 64));
  EXPECT_EQ(first.of("c.jpg").notes,
            (std::vector<copymaker::Problem>{
                {"thumbs/M_C.JPG",
                 "the index program cannot give it its name: thumbs/c.jpg is there too"}}));
  EXPECT_TRUE(run({"thumbs=h160"}).made().empty());
}

TEST_F(CopyRunTest, NamesWithoutAPictureArePassedOverWithTheReason) {
  picture("notes.jpg.txt", "text");
  ombrelta::testing::make_dir(pics("trip.jpg"));
  ASSERT_EQ(symlink("nowhere.jpg", pics("broken.jpg").c_str()), 0);
  ASSERT_EQ(mkfifo(pics("pipe.gif").c_str(), 0644), 0);
  picture("readme.txt", "not a picture name at all");
  // A link to a file of another owner is not read, as the index program
  // reads no such text (root may give a link away; others skip this case).
  picture("target.jpg.x", fake_picture("jpeg", 2000, 1333));
  ASSERT_EQ(symlink("target.jpg.x", pics("foreign.jpg").c_str()), 0);
  const bool foreign = lchown(pics("foreign.jpg").c_str(), 65534, 65534) == 0;
  const CopyRun result = run();
  ASSERT_EQ(result.reports.size(), 6u);
  EXPECT_EQ(result.of("target.jpg.x").passed_over, "not a JPEG or GIF name");
  if (foreign) {
    EXPECT_EQ(result.of("foreign.jpg").passed_over, "a link to a file of another owner: not read");
  }
  for (const auto& [name, reason] :
       std::vector<std::pair<std::string, std::string>>{{"broken.jpg", "a link to nothing"},
                                                        {"notes.jpg.txt", "not a JPEG or GIF name"},
                                                        {"pipe.gif", "not a regular file"},
                                                        {"trip.jpg", "a folder, not a file"}}) {
    EXPECT_EQ(result.of(name).outcome, PictureReport::Outcome::kPassedOver) << name;
    EXPECT_EQ(result.of(name).passed_over, reason) << name;
  }
  EXPECT_EQ(imaging_.loads == 0, foreign);
  EXPECT_EQ(exists(pics("thumbs")), !foreign);
}

// The copy of m_a.jpg beside a.jpg would look to the index program like a
// copy of a.jpg still to be renamed (over the a.jpg copy: it would stop):
// such a picture gets no copies.
TEST_F(CopyRunTest, NoCopyLooksLikeAnotherPicturesCopyToRename) {
  for (const char* name : {"a.jpg", "m_a.jpg", "B.JPG", "M_b.jpg", "m_c.jpg", "m_m_a.jpg"}) {
    picture(name, fake_picture("jpeg", 2000, 1333));
  }
  const CopyRun result = run({"thumbs=h160"});
  EXPECT_EQ(
      result.of("m_a.jpg").passed_over,
      "its copies would be taken by the index program for copies of a.jpg still to be renamed");
  EXPECT_EQ(
      result.of("M_b.jpg").passed_over,
      "its copies would be taken by the index program for copies of b.jpg still to be renamed");
  EXPECT_EQ(
      result.of("m_m_a.jpg").passed_over,
      "its copies would be taken by the index program for copies of m_a.jpg still to be renamed");
  EXPECT_EQ(names("thumbs"), (Strings{".ombrelta-copies", "B.JPG", "a.jpg", "m_c.jpg"}));
}

// A picture that cannot be read fails with the reason; the others still get
// their copies.
TEST_F(CopyRunTest, AFailedPictureLeavesTheOthersCopied) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  picture("bad.jpg", "no picture");
  picture("broken.jpg", fake_picture("jpeg", 2000, 1333, "broken"));
  picture("c.gif", fake_picture("gif", 2000, 1333));
  const CopyRun result = run({"thumbs=h160"});
  EXPECT_EQ(result.made(),
            (Strings{"thumbs/a.jpg (240x160, missing)", "thumbs/c.gif (240x160, missing)"}));
  EXPECT_EQ(result.of("bad.jpg").failures,
            (std::vector<copymaker::Problem>{{"bad.jpg", "not a JPEG or GIF picture"}}));
  EXPECT_EQ(result.of("broken.jpg").failures,
            (std::vector<copymaker::Problem>{{"broken.jpg", "broken picture"}}));
  EXPECT_EQ(result.of("broken.jpg").outcome, PictureReport::Outcome::kFailed);
  EXPECT_EQ(names("thumbs"), (Strings{".ombrelta-copies", "a.jpg", "c.gif"}));
}

// The index program passes over linked and read-only folders: no copy goes
// there, and no file through a link.
TEST_F(CopyRunTest, CopyFoldersTheIndexProgramPassesOverAreNotUsed) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  ombrelta::testing::make_dir(dir_ / "elsewhere");
  ASSERT_EQ(symlink((dir_ / "elsewhere").c_str(), pics("linked").c_str()), 0);
  ombrelta::testing::make_dir(pics("locked"));
  ASSERT_EQ(chmod(pics("locked").c_str(), 0555), 0);
  picture("file", "a file");
  const CopyRun result = run({"linked=h160", "locked=h160", "file=h160", "thumbs=h160"});
  EXPECT_EQ(result.made(), (Strings{"thumbs/a.jpg (240x160, missing)"}));
  const auto& failures = result.of("a.jpg").failures;
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].subject, "linked");
  EXPECT_EQ(failures[0].text,
            "a symbolic link: not used, as the index program passes over linked folders");
  EXPECT_EQ(failures[1].text,
            "read-only: not used, as the index program passes over read-only folders");
  EXPECT_EQ(failures[2].text, "not a folder");
  Strings elsewhere;
  companion::list_names(companion::open_folder(dir_ / "elsewhere").get(), elsewhere);
  EXPECT_TRUE(elsewhere.empty());
  EXPECT_TRUE(names("locked").empty());
}

// Every picture that needs a copy folder that cannot hold copies fails
// with it, its other copies made; the reporters say it once.
TEST_F(CopyRunTest, EveryPictureFailsWithACopyFolderThatCannotHoldItsCopy) {
  for (const char* name : {"a.jpg", "b.jpg", "c.gif"})
    picture(name, fake_picture("jpeg", 2000, 1333));
  ombrelta::testing::make_dir(dir_ / "elsewhere");
  ASSERT_EQ(symlink((dir_ / "elsewhere").c_str(), pics("linked").c_str()), 0);
  jobs_ = 2;
  const CopyRun result = run({"linked=h160", "thumbs=h160"});
  ASSERT_EQ(result.reports.size(), 3u);
  for (const PictureReport& report : result.reports) {
    EXPECT_EQ(report.outcome, PictureReport::Outcome::kFailed);
    EXPECT_EQ(
        report.failures,
        (std::vector<copymaker::Problem>{
            {"linked", "a symbolic link: not used, as the index program passes over linked folders",
             true}}));
  }
  EXPECT_EQ(result.made().size(), 3u);
}

TEST_F(CopyRunTest, WhatStandsAtACopysNameIsReplacedOnlyWhenItMayBe) {
  for (const char* name : {"ro.jpg", "dir.jpg", "link.jpg", "kept.jpg"})
    picture(name, fake_picture("jpeg", 2000, 1333));
  picture("thumbs/ro.jpg", fake_picture("jpeg", 96, 64), 1'000'000'010);
  ASSERT_EQ(chmod(pics("thumbs/ro.jpg").c_str(), 0444), 0);
  ombrelta::testing::make_dir(pics("thumbs/dir.jpg"));
  picture("target.txt", "not to be written");
  ASSERT_EQ(symlink("../target.txt", pics("thumbs/link.jpg").c_str()), 0);
  picture("thumbs/kept.jpg", fake_picture("jpeg", 96, 64), 1'000'000'010);
  ASSERT_EQ(chmod(pics("thumbs/kept.jpg").c_str(), 0640), 0);
  const CopyRun result = run({"thumbs=h160"});
  EXPECT_EQ(result.of("ro.jpg").failures,
            (std::vector<copymaker::Problem>{{"thumbs/ro.jpg", "read-only: not replaced"}}));
  EXPECT_EQ(result.of("dir.jpg").failures,
            (std::vector<copymaker::Problem>{{"thumbs/dir.jpg", "a folder: not replaced"}}));
  EXPECT_EQ(result.of("link.jpg").outcome, PictureReport::Outcome::kMade);
  EXPECT_TRUE(S_ISREG(stat_of(pics("thumbs/link.jpg")).st_mode));
  EXPECT_EQ(read_file(pics("target.txt")), "not to be written");
  EXPECT_EQ(stat_of(pics("thumbs/kept.jpg")).st_mode & 07777,
            0640u);  // a replaced copy keeps its mode
  EXPECT_EQ(read_file(pics("thumbs/kept.jpg")), fake_picture("jpeg", 240, 160));
}

// The index program orders a picture and its copies by their bytes: a copy
// no smaller than its picture is worth a note.
TEST_F(CopyRunTest, ACopyNoSmallerThanItsPictureIsNoted) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333) + std::string(100, ' '));
  picture("b.jpg", fake_picture("jpeg", 2000, 1333));  // as long as its medium copy's text
  const CopyRun result = run();
  EXPECT_TRUE(result.of("a.jpg").notes.empty());
  EXPECT_EQ(result.of("b.jpg").notes,
            (std::vector<copymaker::Problem>{{"medium/b.jpg",
                                              "no smaller in bytes than its picture: the index "
                                              "program takes the picture for the smaller"}}));
}

// The copies' files are opened before the decode, each copy's fate told
// on its own in the order the copies are made; the unfinished files of the
// copies not made are removed, and a copy folder made for them goes again.
TEST_F(CopyRunTest, CopiesNotMadeLeaveNoFileAndNoNewFolder) {
  struct Case {
    const char* what;
    std::string picture;
    std::string write_failure;
    std::vector<copymaker::Problem> failures;
  };
  const Case cases[] = {
      {"a decode that fails",
       fake_picture("jpeg", 2000, 1333, "broken"),
       "",
       {{"a.jpg", "broken picture"}}},
      {"copies that cannot be written",
       fake_picture("jpeg", 2000, 1333),
       "cannot be written: No space left on device",
       {{"medium/a.jpg", "cannot be written: No space left on device"},
        {"thumbs/a.jpg", "cannot be written: No space left on device"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(pics());
    ombrelta::testing::make_dir(pics("medium"));  // there before: it stays
    picture("a.jpg", c.picture);
    imaging_.write_failure = c.write_failure;
    const CopyRun result = run();
    EXPECT_EQ(result.of("a.jpg").outcome, PictureReport::Outcome::kFailed);
    EXPECT_EQ(result.of("a.jpg").failures, c.failures);
    EXPECT_FALSE(exists(pics("thumbs")));
    EXPECT_EQ(names("medium"), (Strings{".ombrelta-copies"}));
  }
}

// What a decode may take is the image library's to say, and a decode that
// alone needs more than the run may use is refused before it starts.
TEST_F(CopyRunTest, ADecodeTooLargeForTheRunIsRefused) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  const std::uint64_t per_pixel = std::uint64_t{1} << 40;
  imaging_.cost_per_pixel = per_pixel;
  const CopyRun result = run({"thumbs=h160"});
  const std::vector<copymaker::Problem>& failures = result.of("a.jpg").failures;
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].text.starts_with("2000 x 1333 pixels need " +
                                           copymaker::bytes_text(2000 * 1333 * per_pixel) +
                                           " to decode, more than the "))
      << failures[0].text;
  EXPECT_EQ(imaging_.decodes, 0);
  EXPECT_FALSE(exists(pics("thumbs")));
}

// A picture dated in the future: its copy is dated like it, or every run
// would find the copy older and make it again.
TEST_F(CopyRunTest, APictureFromTheFutureIsCopiedOnce) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333), 4'102'444'800);  // 2100-01-01
  EXPECT_EQ(run().made().size(), 2u);
  EXPECT_TRUE(run().made().empty());
}

TEST_F(CopyRunTest, ADryRunSaysWhatItWouldMakeAndMakesNothing) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  picture("thumbs/a.jpg", fake_picture("jpeg", 96, 64), 1'000'000'010);
  picture("thumbs/.ombrelta-copy-0123456789abcdef", "left by a killed run");
  dry_run_ = true;
  const CopyRun result = run();
  EXPECT_EQ(result.made(),
            (Strings{"thumbs/a.jpg (240x160, 96x64 now)", "medium/a.jpg (1600x1066, missing)"}));
  EXPECT_EQ(result.of("a.jpg").outcome, PictureReport::Outcome::kMade);
  EXPECT_EQ(imaging_.decodes, 0);
  EXPECT_FALSE(exists(pics("medium")));
  EXPECT_EQ(names("thumbs"), (Strings{".ombrelta-copy-0123456789abcdef", "a.jpg"}));
  EXPECT_EQ(read_file(pics("thumbs/a.jpg")), fake_picture("jpeg", 96, 64));
}

TEST_F(CopyRunTest, LeftoversOfAKilledRunAreRemovedUnderTheLock) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  picture("thumbs/.ombrelta-copy-0123456789abcdef", "half a copy");
  run();
  EXPECT_EQ(names("thumbs"), (Strings{".ombrelta-copies", "a.jpg"}));
}

// A second run in a folder waits for the lock the first one holds.
TEST_F(CopyRunTest, WaitsForTheFolderLockOfAnotherRun) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  const companion::UniqueFd other = companion::open_folder(pics());
  ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
  const copymaker::CopySettings settings = settings_of({"thumbs=h160"});
  std::vector<copymaker::FolderPlan> plans =
      copymaker::plan_folders({{pics(), ""}}, settings.sizes);
  struct Listener : copymaker::RunListener {
    void picture_done(const PictureReport& report) override { made += report.made.size(); }
    void waiting(std::size_t) override { ++waits; }
    std::atomic<int> waits{0};
    std::atomic<std::size_t> made{0};
  } listener;
  copymaker::Run copies(settings, imaging_, listener);
  std::thread run([&] { copies.execute(plans); });
  for (int i = 0; i < 1000 && listener.waits == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(listener.waits, 1);
  EXPECT_FALSE(exists(pics("thumbs")));
  ASSERT_EQ(flock(other.get(), LOCK_UN), 0);
  run.join();
  EXPECT_EQ(listener.made, 1u);
}

TEST_F(CopyRunTest, WithoutTheImageLibraryOnlyPicturesToReadFail) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  run();
  picture("b.jpg", fake_picture("jpeg", 2000, 1333));
  imaging_.missing_library = "cannot load the image library: gone";
  const CopyRun result = run();
  EXPECT_EQ(result.of("a.jpg").outcome, PictureReport::Outcome::kUpToDate);
  EXPECT_EQ(result.of("b.jpg").failures,
            (std::vector<copymaker::Problem>{{"b.jpg", "cannot load the image library: gone"}}));
}

// Many pictures on several workers: each is done once, the result the same.
TEST_F(CopyRunTest, ManyPicturesOnSeveralWorkers) {
  for (int i = 0; i < 40; ++i)
    picture("p" + std::to_string(i) + ".jpg", fake_picture("jpeg", 400 + i, 300));
  jobs_ = 4;
  const CopyRun result = run({"thumbs=h160"});
  ASSERT_EQ(result.reports.size(), 40u);
  for (std::size_t i = 0; i < result.reports.size(); ++i) EXPECT_EQ(result.reports[i].picture, i);
  EXPECT_EQ(result.made().size(), 40u);
  EXPECT_EQ(imaging_.decodes, 40);
  EXPECT_EQ(names("thumbs").size(), 41u);
}

// A folder named twice, by any path, is worked on once.
TEST_F(CopyRunTest, AFolderNamedTwiceIsDoneOnce) {
  picture("a.jpg", fake_picture("jpeg", 2000, 1333));
  const copymaker::CopySettings settings = settings_of({"thumbs=h160"});
  const CopyRun result = run_copies({pics(), pics() + "/.", dir_ / "missing"}, settings, imaging_);
  ASSERT_EQ(result.plans.size(), 2u);
  EXPECT_EQ(result.plans[1].problem, "No such file or directory");
  EXPECT_EQ(result.made(), (Strings{"thumbs/a.jpg (240x160, missing)"}));
}

// Each folder is told done once, after its last picture and with its lock
// given up; a folder that cannot be read or holds no picture too.
TEST_F(CopyRunTest, EachFolderIsToldDoneOnceAfterItsPictures) {
  for (int i = 0; i < 8; ++i)
    picture("p" + std::to_string(i) + ".jpg", fake_picture("jpeg", 2000, 1333));
  ombrelta::testing::make_dir(dir_ / "empty");
  ombrelta::testing::write_file(dir_ / "other/a.jpg", fake_picture("jpeg", 2000, 1333));
  copymaker::CopySettings settings = settings_of({"thumbs=h160"});
  settings.jobs = 3;
  const CopyRun result =
      run_copies({dir_ / "missing", pics(), dir_ / "empty", dir_ / "other"}, settings, imaging_);
  ASSERT_EQ(result.folders_done.size(), 4u);
  std::map<std::string, std::size_t> reported;
  for (const CopyRun::FolderDone& done : result.folders_done) {
    EXPECT_TRUE(done.unlocked) << done.path;
    EXPECT_TRUE(reported.emplace(done.path, done.reported).second) << done.path << " twice";
  }
  EXPECT_EQ(reported,
            (std::map<std::string, std::size_t>{
                {dir_ / "missing", 0}, {pics(), 8}, {dir_ / "empty", 0}, {dir_ / "other", 1}}));
}

// A stop lets no copy start or finish; nothing unfinished stays behind.
TEST_F(CopyRunTest, AStopMakesNoMoreCopiesAndLeavesNothingUnfinished) {
  for (int i = 0; i < 6; ++i)
    picture("p" + std::to_string(i) + ".jpg", fake_picture("jpeg", 2000, 1333));
  copymaker::CopySettings settings = settings_of({"thumbs=h160", "medium=1600x1200"});
  std::vector<copymaker::FolderPlan> plans =
      copymaker::plan_folders({{pics(), ""}}, settings.sizes);
  struct Listener : copymaker::RunListener {
    void picture_done(const PictureReport&) override {}
    void waiting(std::size_t) override {}
  } listener;
  std::stop_source stop;
  copymaker::Run run(settings, imaging_, listener, stop.get_token());
  int delivered = 0;
  imaging_.before_delivery = [&] {
    if (++delivered == 3) stop.request_stop();
  };
  run.execute(plans);
  EXPECT_TRUE(run.stopped());
  EXPECT_EQ(names("thumbs"), (Strings{"p0.jpg"}));
  EXPECT_EQ(names("medium"), (Strings{"p0.jpg"}));
}

// A video tool that calls `at_probe` as a video is probed, and makes
// nothing.
class ProbeWatch final : public videos::VideoTools {
 public:
  explicit ProbeWatch(std::function<void()> at_probe) : at_probe_(std::move(at_probe)) {}
  videos::ProbeOutcome probe(int, std::stop_token) override {
    at_probe_();
    return {videos::Ending::kFailed, {}, "probed by the test"};
  }
  videos::TranscodeOutcome transcode(int, int, const videos::WebCopyPlan&,
                                     const videos::ProgressReport&, std::stop_token) override {
    return {videos::Ending::kFailed, "not made by the test"};
  }
  videos::TranscodeOutcome animate(int, int, const videos::AnimationPlan&,
                                   std::stop_token) override {
    return {videos::Ending::kFailed, "not made by the test"};
  }

 private:
  std::function<void()> at_probe_;
};

// ffmpeg gets as many threads as there are workers: with processors for
// only one of them, a folder's video waits until its pictures are done;
// with processors for both, it starts while they are made.
TEST_F(CopyRunTest, AVideoStartsBesidePicturesOnlyWithProcessorsForBoth) {
  for (int p = 0; p < 4; ++p)
    picture("p" + std::to_string(p) + ".jpg", fake_picture("jpeg", 2000, 1333));
  picture("clip.mov", "a video");
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "processors for both" : "processors for one");
    std::mutex mutex;
    std::condition_variable changed;
    bool probed = false;
    int delivered = 0;  // copies written
    int delivered_at_probe = -1;
    imaging_.before_delivery = [&] {
      std::unique_lock lock(mutex);
      // Beside a video, the first copies wait for its probe.
      if (room) changed.wait_for(lock, std::chrono::seconds(5), [&] { return probed; });
      ++delivered;
    };
    ProbeWatch tools([&] {
      const std::lock_guard lock(mutex);
      delivered_at_probe = delivered;
      probed = true;
      changed.notify_all();
    });
    copymaker::CopySettings settings = settings_of({"thumbs=h160", "medium=1600x1200"});
    settings.jobs = 2;
    settings.processors = room ? 4 : 2;
    settings.force = true;
    const CopyRun done = run_copies({pics()}, settings, imaging_, &tools);
    EXPECT_EQ(done.made().size(), 8u);
    if (room) {
      EXPECT_LT(delivered_at_probe, 8);
    } else {
      EXPECT_EQ(delivered_at_probe, 8);
    }
  }
}

// A video tool that finds every video a 2-second clip, counts its probes
// and writes "web copy" as the web copy.
class ShortClips final : public videos::VideoTools {
 public:
  videos::ProbeOutcome probe(int, std::stop_token) override {
    ++probes;
    videos::VideoFacts facts;
    facts.seconds = 2;
    facts.video.emplace();
    facts.video->width = 640;
    facts.video->height = 480;
    return {videos::Ending::kDone, facts, ""};
  }
  videos::TranscodeOutcome transcode(int, int output, const videos::WebCopyPlan&,
                                     const videos::ProgressReport&, std::stop_token) override {
    const bool written = write(output, "web copy", 8) == 8;
    return {written ? videos::Ending::kDone : videos::Ending::kFailed, "not written"};
  }
  videos::TranscodeOutcome animate(int, int, const videos::AnimationPlan&,
                                   std::stop_token) override {
    return {videos::Ending::kFailed, "not made by the test"};
  }
  int probes = 0;
};

// The motion of a live photo is probed once: the next runs pass it over
// again from the fact files, until the clip changes, a run is forced, or
// live photos are made.
TEST_F(CopyRunTest, ALivePhotosMotionIsProbedOnce) {
  picture("IMG_0001.jpg", fake_picture("jpeg", 2000, 1333));
  picture("IMG_0001.MOV", "a clip");
  ShortClips tools;
  const struct {
    const char* what;
    bool touch, force, live_photos;
    int probes;
  } runs[] = {
      {"first", false, false, false, 1},
      {"nothing changed", false, false, false, 1},
      {"the clip touched", true, false, false, 2},
      {"nothing changed again", false, false, false, 2},
      {"forced", false, true, false, 3},
      {"live photos", false, false, true, 4},
  };
  for (const auto& step : runs) {
    SCOPED_TRACE(step.what);
    if (step.touch) set_mtime(pics("IMG_0001.MOV"), 1'000'000'100);
    copymaker::CopySettings settings = settings_of({"thumbs=h160"});
    settings.force = step.force;
    settings.live_photos = step.live_photos;
    const CopyRun done = run_copies({pics()}, settings, imaging_, &tools);
    EXPECT_EQ(tools.probes, step.probes);
    Strings passed_over;
    for (const PictureReport& report : done.video_reports) {
      if (!report.passed_over.empty()) passed_over.push_back(report.passed_over);
    }
    if (step.live_photos) {
      EXPECT_TRUE(passed_over.empty());
      EXPECT_EQ(read_file(pics("IMG_0001.mp4")), "web copy");
    } else {
      EXPECT_EQ(passed_over, Strings{"the motion of a live photo"});
      EXPECT_FALSE(exists(pics("IMG_0001.mp4")));
    }
  }
}

}  // namespace
}  // namespace ombrelta::copies::testing
