// What ombrelta-copies tells the user, and in which order.
#include "copies/reporter.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

namespace ombrelta::copies {
namespace {

using copymaker::PictureReport;

// Folder f is named "f<f>" with the prefix "f<f>/", so a subject such as "b.jpg" in folder 0 is
// printed as "f0/b.jpg".
std::vector<copymaker::FolderPlan> plans_of(const std::vector<std::vector<std::string>>& folders) {
  std::vector<copymaker::FolderPlan> plans;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    copymaker::FolderPlan plan;
    plan.request = {"f" + std::to_string(f), "f" + std::to_string(f) + "/"};
    for (const std::string& name : folders[f])
      plan.pictures.push_back(copymaker::PicturePlan{name, "", {}, {}});
    plans.push_back(std::move(plan));
  }
  return plans;
}

// The report has only its place and outcome set; tests add failures, notes and copies made.
PictureReport report(std::size_t folder, std::size_t picture, PictureReport::Outcome outcome) {
  PictureReport report;
  report.folder = folder;
  report.picture = picture;
  report.outcome = outcome;
  return report;
}

struct Output {
  std::string out, err;
  // The lambdas capture this, so the Output must outlive any Reporter given these streams; the
  // clock always reads 2.0 s, which fixes the "(2.0 s)" of summaries and the rates of progress
  // lines.
  progress::Streams streams(bool terminal = false) {
    return progress::Streams{[this](std::string_view t) { out += t; },
                             [this](std::string_view t) { err += t; }, terminal,
                             [] { return 2.0; }};
  }
};

// Lines come in the order of the pictures whatever order they are done in;
// the summary last.
TEST(Reporter, LinesInPictureOrderThenTheSummary) {
  const auto plans = plans_of({{"a.jpg", "b\x1b[2J.jpg"}, {"c.txt.jpg.x", "d.jpg"}});
  Output io;
  Reporter reporter(plans, false, false, io.streams());
  PictureReport d = report(1, 1, PictureReport::Outcome::kFailed);
  d.failures.push_back({"d.jpg", "not a JPEG or GIF picture"});
  d.made.push_back({"thumbs/d.jpg", {1, 1}, "missing"});
  // Folder 1's reports come first but are held back: the flush that follows prints nothing while
  // folder 0's pictures are still open.
  reporter.picture_done(d);
  PictureReport c = report(1, 0, PictureReport::Outcome::kPassedOver);
  c.passed_over = "not a JPEG or GIF name";
  reporter.picture_done(c);
  reporter.flush();
  EXPECT_EQ(io.err, "");
  PictureReport b = report(0, 1, PictureReport::Outcome::kMade);
  b.made.push_back({"thumbs/b.jpg", {240, 160}, "missing"});
  // The escape byte in the subject is printed as "?", so a name cannot send terminal controls.
  b.notes.push_back({"medium/b\x1b.jpg", "left as it is: the picture fits 1600x1200"});
  reporter.picture_done(b);
  // An up-to-date picture adds no line, only a count to the summary.
  reporter.picture_done(report(0, 0, PictureReport::Outcome::kUpToDate));
  reporter.flush();
  EXPECT_EQ(io.err,
            "f0/medium/b?.jpg: left as it is: the picture fits 1600x1200\n"
            "f1/c.txt.jpg.x: passed over: not a JPEG or GIF name\n"
            "f1/d.jpg: not a JPEG or GIF picture\n");
  // Any failed picture makes finish return 1.
  EXPECT_EQ(reporter.finish(), 1);
  // Copies made are counted from every report's made list, failed ones too: b's one and d's one
  // give 2.
  EXPECT_EQ(io.out,
            "4 pictures: 0 renditions made, 0 videos made, 2 copies made, 1 up to date, 1 passed "
            "over, 1 failed "
            "(2.0 s)\n");
}

// What is said of a copy folder is said once in each picture folder's
// output, with its first picture in listing order, whatever order the
// pictures are done in.
TEST(Reporter, WhatIsSaidOfACopyFolderIsSaidOnceInListingOrder) {
  const auto plans = plans_of({{"a.jpg", "b.jpg", "c.jpg"}, {"d.jpg"}});
  Output io;
  Reporter reporter(plans, false, false, io.streams());
  for (const auto& [folder, picture] :
       std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {1, 0}, {0, 1}, {0, 0}}) {
    PictureReport failed = report(folder, picture, PictureReport::Outcome::kFailed);
    // The third field marks a copy folder's problem: it is printed once per picture folder, with
    // the first of its pictures in listing order, before that picture's own failures.
    failed.failures.push_back({"thumbs", "not a folder", true});
    if (picture == 1) failed.failures.push_back({"b.jpg", "not a JPEG or GIF picture"});
    reporter.picture_done(failed);
  }
  reporter.flush();
  EXPECT_EQ(io.err,
            "f0/thumbs: not a folder\n"
            "f0/b.jpg: not a JPEG or GIF picture\n"
            "f1/thumbs: not a folder\n");
  EXPECT_EQ(reporter.finish(), 1);
  EXPECT_EQ(io.out,
            "4 pictures: 0 renditions made, 0 videos made, 0 copies made, 0 up to date, 0 passed "
            "over, 4 failed "
            "(2.0 s)\n");
}

TEST(Reporter, QuietKeepsFailuresAndTheCopiesOfADryRun) {
  const auto plans = plans_of({{"a.jpg", "b.jpg"}});
  Output io;
  // Quiet with a dry run: copies to make go to out with their size and reason, notes are dropped,
  // failures stay on err, and neither a progress line nor a summary is printed, even on a
  // terminal.
  Reporter reporter(plans, true, true, io.streams(true));
  PictureReport a = report(0, 0, PictureReport::Outcome::kMade);
  a.made.push_back({"thumbs/a.jpg", {240, 160}, "older than the picture"});
  a.notes.push_back({"medium/a.jpg", "a note"});
  reporter.picture_done(a);
  PictureReport b = report(0, 1, PictureReport::Outcome::kFailed);
  b.failures.push_back({"b.jpg", "broken"});
  reporter.picture_done(b);
  reporter.waiting(0);
  EXPECT_EQ(reporter.finish(), 1);
  EXPECT_EQ(io.out, "f0/thumbs/a.jpg: to make, 240x160 (older than the picture)\n");
  EXPECT_EQ(io.err, "f0/b.jpg: broken\n");
}

// The progress line is taken away before any other line and drawn again.
TEST(Reporter, TheProgressLineMakesWayForOtherLines) {
  const auto plans = plans_of({{"a.jpg", "b.jpg"}});
  Output io;
  Reporter reporter(plans, false, false, io.streams(true));
  reporter.picture_done(report(0, 0, PictureReport::Outcome::kUpToDate));
  PictureReport b = report(0, 1, PictureReport::Outcome::kFailed);
  b.failures.push_back({"b.jpg", "broken"});
  reporter.picture_done(b);
  EXPECT_EQ(reporter.finish(), 1);
  // Each progress line is drawn with "\r" and cleared to the end; it is wiped before a failure
  // line and drawn again after it. At 2.0 s, 1 of 2 pictures gives 0.5 pictures/s and 2 s left;
  // finish wipes the line before the summary.
  EXPECT_EQ(io.err,
            "\r1/2 pictures, 0 copies made, 0.5 pictures/s, 2 s left\x1b[K"
            "\r\x1b[K"
            "f0/b.jpg: broken\n"
            "\r2/2 pictures, 0 copies made, 1.0 pictures/s, 0 s left\x1b[K"
            "\r\x1b[K");
  EXPECT_EQ(io.out,
            "2 pictures: 0 renditions made, 0 videos made, 0 copies made, 1 up to date, 0 passed "
            "over, 1 failed "
            "(2.0 s)\n");
}

TEST(Reporter, FoldersThatCannotBeReadFailTheRun) {
  auto plans = plans_of({{}, {}});
  plans[1].problem = "No such file or directory";
  Output io;
  Reporter reporter(plans, false, false, io.streams());
  // A folder whose plan has a problem prints "cannot be read" with it and makes finish return 1,
  // even with no pictures.
  reporter.folder_problems();
  reporter.flush();
  EXPECT_EQ(io.err, "f1: cannot be read: No such file or directory\n");
  EXPECT_EQ(reporter.finish(), 1);
  Output fine;
  Reporter nothing(plans_of({{}}), false, false, fine.streams());
  // A run with nothing done and nothing wrong returns 0.
  EXPECT_EQ(nothing.finish(), 0);
}

TEST(Reporter, NamesTheSignalThatStoppedTheRun) {
  const auto plans = plans_of({{}});
  Output io;
  Reporter reporter(plans, false, true, io.streams());
  // The signal is printed by its name.
  reporter.stopped(SIGTERM);
  EXPECT_EQ(io.err, "ombrelta-copies: stopped by SIGTERM, unfinished copies removed\n");
}

}  // namespace
}  // namespace ombrelta::copies
