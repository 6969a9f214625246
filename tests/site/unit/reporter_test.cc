// What the user is told, and in which order.
#include "site/reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/banner.h"

namespace ombrelta::site {
namespace {

using testing::kBanner;

Tree three_galleries() {
  Tree tree;
  for (const char* name : {"site", "site/a", "site/b"}) {
    Gallery gallery;
    gallery.path = gallery.shown = name;
    if (!tree.galleries.empty()) gallery.parent = 0;
    gallery.listed_by_parent = gallery.parent.has_value();
    tree.galleries.push_back(std::move(gallery));
  }
  return tree;
}

IndexRunResult run_of(int status, const std::string& said) {
  IndexRunResult run;
  run.status = status;
  run.console = kBanner + said;
  return run;
}

struct Captured {
  std::string out, err;
  progress::Streams streams(bool terminal) {
    return progress::Streams{[this](std::string_view t) { out += t; },
                             [this](std::string_view t) { err += t; }, terminal,
                             [] { return 1.0; }};
  }
};

// Each gallery's block comes in walk order once it is done, whatever order
// they end in; a block only when the run said more than its banner.
TEST(Reporter, BlocksInWalkOrderOnlyWhenARunSaysSomething) {
  const Tree tree = three_galleries();
  Captured captured;
  Reporter reporter(tree, false, false, captured.streams(false));
  const IndexRunResult failed = run_of(5, "Runtime error 5 (access denied: thumbs/f.jpg)\n");
  reporter.gallery_done(2, &failed);
  reporter.flush();
  EXPECT_EQ(captured.err, "");
  const IndexRunResult warned =
      run_of(0,
             "B.jpg\a\n1 files and 0 directories upcase\a\n"
             "1 files and 0 directories plus 0 other documents found\n\n");
  reporter.gallery_done(1, &warned);
  reporter.flush();
  EXPECT_EQ(captured.err, "");
  const IndexRunResult quiet = run_of(0, "");
  reporter.gallery_done(0, &quiet);
  reporter.flush();
  EXPECT_EQ(captured.err,
            "site/a:\n"
            "  B.jpg\n"
            "  1 files and 0 directories upcase\n"
            "  1 files and 0 directories plus 0 other documents found\n"
            "site/b:\n"
            "  Runtime error 5 (access denied: thumbs/f.jpg)\n");
  EXPECT_EQ(reporter.finish(), 1);
  EXPECT_EQ(captured.out,
            "2 galleries indexed, 0 renditions made, 0 videos made, 0 copies made, 1 case warning, "
            "1 failed (1.0 s)\n");
}

// --quiet keeps the blocks of failed runs only, and no summary; a run that
// could not start or was killed says so in its block.
TEST(Reporter, QuietKeepsTheFailures) {
  const Tree tree = three_galleries();
  Captured captured;
  Reporter reporter(tree, false, true, captured.streams(true));
  IndexRunResult killed = run_of(-1, "");
  killed.signal = 9;
  IndexRunResult not_started;
  not_started.start_error = "Permission denied";
  const IndexRunResult warned = run_of(0, "B.jpg\a\n");
  reporter.gallery_done(0, &warned);
  reporter.gallery_done(1, &killed);
  reporter.gallery_done(2, &not_started);
  EXPECT_EQ(reporter.finish(), 1);
  EXPECT_EQ(captured.err,
            "site/a:\n"
            "  the index program was ended by SIGKILL\n"
            "site/b:\n"
            "  the index program could not be started: Permission denied\n");
  EXPECT_EQ(captured.out, "");
}

// A gallery's copies are told in listing order before its index run, what
// is said of a copy folder once, whatever order the pictures are done in.
TEST(Reporter, AGallerysCopiesInListingOrderACopyFolderToldOnce) {
  Tree tree = three_galleries();
  for (Gallery& gallery : tree.galleries) {
    gallery.plan.emplace();
    gallery.plan->request = {gallery.path, gallery.shown + "/"};
    for (const char* name : {"a.jpg", "b.jpg"})
      gallery.plan->pictures.push_back(copymaker::PicturePlan{name, "", {}, {}});
  }
  Captured captured;
  Reporter reporter(tree, false, false, captured.streams(false));
  for (const std::size_t picture : {1, 0}) {
    copymaker::PictureReport report;
    report.picture = picture;
    report.outcome = copymaker::PictureReport::Outcome::kFailed;
    report.failures.push_back({"thumbs", "not a folder", true});
    report.failures.push_back({tree.galleries[1].plan->pictures[picture].name, "unreadable"});
    reporter.picture_done(1, report);
  }
  const IndexRunResult fine = run_of(0, "");
  for (const std::size_t g : {2, 1, 0}) reporter.gallery_done(g, &fine);
  reporter.flush();
  EXPECT_EQ(captured.err,
            "site/a/thumbs: not a folder\n"
            "site/a/a.jpg: unreadable\n"
            "site/a/b.jpg: unreadable\n");
}

// On a terminal the progress line is drawn, and cleared before any other
// line.
TEST(Reporter, TheProgressLineOnATerminal) {
  const Tree tree = three_galleries();
  Captured captured;
  Reporter reporter(tree, false, false, captured.streams(true));
  const IndexRunResult fine = run_of(0, "");
  reporter.gallery_done(1, &fine);
  reporter.flush();
  EXPECT_EQ(captured.err, "\r1/3 galleries, 0 copies made, 2 s left\x1b[K");
  captured.err.clear();
  const IndexRunResult warned = run_of(0, "B.jpg\a\n");
  reporter.gallery_done(0, &warned);
  reporter.flush();
  EXPECT_TRUE(captured.err.starts_with("\r\x1b[Ksite:\n  B.jpg\n")) << captured.err;
  reporter.gallery_done(2, &fine);
  reporter.flush();
  captured.err.clear();
  reporter.finish();
  EXPECT_EQ(captured.err, "\r\x1b[K");
}

// A folder the walk could not look into is a failure: a gallery's own
// folder fails that gallery, once; any other folder counts on its own.
TEST(Reporter, FoldersTheWalkCouldNotReadAreFailures) {
  Tree tree = three_galleries();
  tree.problems = {{"site/a", "Too many open files", 1}, {"site/c", "Permission denied", {}}};
  Captured captured;
  Reporter reporter(tree, false, false, captured.streams(false));
  reporter.walk_problems();
  const IndexRunResult fine = run_of(0, "");
  for (std::size_t g = 0; g < 3; ++g) reporter.gallery_done(g, &fine);
  EXPECT_EQ(reporter.finish(), 1);
  EXPECT_EQ(captured.err,
            "site/a: cannot be read: Too many open files\n"
            "site/c: cannot be read: Permission denied\n");
  EXPECT_EQ(captured.out,
            "3 galleries indexed, 0 renditions made, 0 videos made, 0 copies made, 0 case "
            "warnings, 2 failed (1.0 s)\n");
}

}  // namespace
}  // namespace ombrelta::site
