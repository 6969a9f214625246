// A picture's report from its verdict and the effects of its orders.
#include "rules/picture_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrelta::copymaker {
namespace {

using Problems = std::vector<Problem>;

// The verdict's notes and failures come first, then each copy in the order
// made, then the picture's own failure; a copy no smaller in bytes than its
// picture is noted.
TEST(PictureReport, ComposedFromTheVerdictAndTheEffects) {
  PicturePlan picture{"a.jpg", "", FileStamp{1, 5000, 0, 0}, {}};
  Verdict verdict;
  verdict.report.notes.push_back({"thumbs/m_a.jpg", "a note"});
  verdict.report.failures.push_back({"small", "not a folder", true});
  verdict.orders = {CopyOrder{0, "a.jpg", "thumbs/a.jpg", {240, 160}, "missing", nullptr},
                    CopyOrder{1, "a.jpg", "medium/a.jpg", {1600, 1066}, "forced", nullptr},
                    CopyOrder{2, "a.jpg", "big/a.jpg", {3000, 2000}, "missing", nullptr}};
  Effects effects;
  effects.copies = {
      CopyEffect{2, CopyEffect::State::kFailed, {"big/a.jpg", "cannot be written: full"}},
      CopyEffect{1, CopyEffect::State::kMade, {}, 5000},
      CopyEffect{0, CopyEffect::State::kMade, {}, 4999},
  };
  effects.failure = "cut short";
  const PictureReport report = compose_report(picture, verdict, effects);
  EXPECT_EQ(report.made, (std::vector<CopyMade>{{"medium/a.jpg", {1600, 1066}, "forced"},
                                                {"thumbs/a.jpg", {240, 160}, "missing"}}));
  EXPECT_EQ(report.notes,
            (Problems{{"thumbs/m_a.jpg", "a note"},
                      {"medium/a.jpg",
                       "no smaller in bytes than its picture: the index program takes the "
                       "picture for the smaller"}}));
  EXPECT_EQ(report.failures, (Problems{{"small", "not a folder", true},
                                       {"big/a.jpg", "cannot be written: full"},
                                       {"a.jpg", "cut short"}}));
  EXPECT_EQ(report.outcome, PictureReport::Outcome::kFailed);

  // Copies not made and no failure: up to date until made, no outcome else.
  effects = Effects{{CopyEffect{0, CopyEffect::State::kNotMade}}, ""};
  verdict.report = {};
  EXPECT_EQ(compose_report(picture, verdict, effects).outcome, PictureReport::Outcome::kUpToDate);
  verdict.report.outcome = PictureReport::Outcome::kPassedOver;
  EXPECT_EQ(compose_report(picture, verdict, {}).outcome, PictureReport::Outcome::kPassedOver);
}

}  // namespace
}  // namespace ombrelta::copymaker
