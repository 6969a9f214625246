// The decision on one picture, from what is known of it alone: which
// headers to read, which copies to make, what to report.
#include "rules/picture_decision.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace ombrelta::copymaker {
namespace {

using Strings = std::vector<std::string>;

constexpr std::int64_t kPictureTime = 1'000'000'000'000'000'000;

const HeaderFacts kPhoto{PictureFormat::kJpeg, {2000, 1333}};

// A picture a.jpg with copies in thumbs (h160) and medium (1600x1200).
class PictureDecisionTest : public ::testing::Test {
 protected:
  PictureDecisionTest() {
    settings_.sizes = {*parse_copy_size("thumbs=h160").size,
                       *parse_copy_size("medium=1600x1200").size};
    picture_.name = "a.jpg";
    picture_.stamp = FileStamp{1, 5000, kPictureTime, kPictureTime};
    picture_.copies.resize(2);
    copy_folders_.resize(2);
    known_.copies.resize(2);
  }

  // Copy `i` present, dated `seconds` after the picture.
  void copy_present(std::size_t i, std::int64_t seconds = 10, mode_t mode = S_IFREG | 0644) {
    CopyPlan& copy = picture_.copies[i];
    copy.found.state = CopyFound::State::kPresent;
    copy.found.name = "a.jpg";
    copy.entry.kind = S_ISDIR(mode) ? EntryInfo::Kind::kFolder : EntryInfo::Kind::kFile;
    copy.entry.mode = mode;
    copy.entry.stamp.mtime_ns = kPictureTime + seconds * 1'000'000'000;
  }

  PictureDecision decide() const {
    return decide_picture(PictureCase{picture_, copy_folders_, settings_, folder_problem_, known_});
  }

  // "thumbs/a.jpg 240x160 missing" for each order.
  Strings orders(const PictureDecision& decision) const {
    Strings lines;
    for (const CopyOrder& order : decision.orders) {
      lines.push_back(settings_.sizes[order.size_index].folder + "/" + order.name + " " +
                      dimensions_text(order.size) + " " + order.reason);
    }
    return lines;
  }

  CopySettings settings_;
  PicturePlan picture_;
  std::vector<CopyFolderPlan> copy_folders_;
  std::string folder_problem_;
  KnownFacts known_;
};

TEST_F(PictureDecisionTest, ThePictureHeaderComesFirst) {
  PictureDecision decision = decide();
  EXPECT_TRUE(decision.read_picture_header);
  EXPECT_TRUE(decision.read_copy_headers.empty());
  EXPECT_TRUE(decision.orders.empty());

  known_.picture = HeaderResult{kPhoto, ""};
  decision = decide();
  EXPECT_FALSE(decision.wants_headers());
  EXPECT_EQ(orders(decision),
            (Strings{"thumbs/a.jpg 240x160 missing", "medium/a.jpg 1600x1066 missing"}));
  EXPECT_EQ(decision.report.outcome, PictureReport::Outcome::kUpToDate);  // until made
}

TEST_F(PictureDecisionTest, APictureNotToBeCopiedIsReportedAtOnce) {
  picture_.passed_over = "not a JPEG or GIF name";
  PictureDecision decision = decide();
  EXPECT_FALSE(decision.wants_headers());
  EXPECT_EQ(decision.report.outcome, PictureReport::Outcome::kPassedOver);
  EXPECT_EQ(decision.report.passed_over, "not a JPEG or GIF name");

  picture_.passed_over.clear();
  folder_problem_ = "Permission denied";
  decision = decide();
  EXPECT_FALSE(decision.wants_headers());
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"a.jpg", "cannot open the folder: Permission denied"}}));

  folder_problem_.clear();
  known_.picture = HeaderResult{std::nullopt, "not a JPEG or GIF picture"};
  decision = decide();
  EXPECT_TRUE(decision.orders.empty());
  EXPECT_EQ(decision.report.outcome, PictureReport::Outcome::kFailed);
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"a.jpg", "not a JPEG or GIF picture"}}));

  // The library's reading of the size, or a remembered one, is held to the
  // pixel budget too.
  known_.picture = HeaderResult{HeaderFacts{PictureFormat::kJpeg, {60000, 60000}}, ""};
  decision = decide();
  EXPECT_TRUE(decision.orders.empty());
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"a.jpg", "60000 x 60000 pixels, over the limit of 200000000"}}));
}

// Only a copy whose age and presence do not tell has its header read; what
// it tells decides.
TEST_F(PictureDecisionTest, ACopysHeaderIsReadOnlyWhenItMustBe) {
  known_.picture = HeaderResult{kPhoto, ""};
  copy_present(0);
  copy_present(1, -1);
  PictureDecision decision = decide();
  EXPECT_EQ(decision.read_copy_headers, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(decision.orders.empty());
  EXPECT_TRUE(decision.report.failures.empty());

  const struct {
    std::optional<CopyHeader> thumbs;
    const char* order;  // nullptr: none
  } cases[] = {
      {CopyHeader{HeaderFacts{PictureFormat::kJpeg, {240, 160}}, ""}, nullptr},
      {CopyHeader{HeaderFacts{PictureFormat::kJpeg, {96, 64}}, ""},
       "thumbs/a.jpg 240x160 96x64 now"},
      {CopyHeader{HeaderFacts{PictureFormat::kGif, {240, 160}}, ""},
       "thumbs/a.jpg 240x160 not a JPEG"},
      {CopyHeader{std::nullopt, ""}, "thumbs/a.jpg 240x160 unreadable"},
      {CopyHeader{std::nullopt, "Too many open files"},
       "thumbs/a.jpg 240x160 unreadable: Too many open files"},
  };
  for (const auto& c : cases) {
    known_.copies[0] = c.thumbs;
    decision = decide();
    Strings expected;
    if (c.order) expected.push_back(c.order);
    expected.push_back("medium/a.jpg 1600x1066 older than the picture");
    EXPECT_EQ(orders(decision), expected) << (c.order ? c.order : "up to date");
  }
}

TEST_F(PictureDecisionTest, NotesAndFailuresOfEachCopy) {
  known_.picture = HeaderResult{HeaderFacts{PictureFormat::kJpeg, {1500, 1000}}, ""};
  copy_present(0, 10, S_IFREG | 0444);
  picture_.copies[1].found = CopyFound{CopyFound::State::kPresent, "A.JPG", false};
  settings_.force = true;
  PictureDecision decision = decide();
  EXPECT_TRUE(decision.orders.empty());
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"thumbs/a.jpg", "read-only: not replaced"}}));
  EXPECT_EQ(decision.report.notes,
            (std::vector<Problem>{{"medium/A.JPG", "left as it is: the picture fits 1600x1200"}}));

  copy_present(0, 10, S_IFDIR | 0755);
  copy_folders_[1].problem = "not a folder";
  known_.picture = HeaderResult{kPhoto, ""};
  decision = decide();
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"thumbs/a.jpg", "a folder: not replaced"},
                                  {"medium", "not a folder"}}));
  EXPECT_EQ(decision.report.outcome, PictureReport::Outcome::kFailed);

  picture_.copies[0].found = CopyFound{CopyFound::State::kPending, "m_a.jpg", true};
  decision = decide();
  EXPECT_EQ(decision.report.notes,
            (std::vector<Problem>{{"thumbs/m_a.jpg",
                                   "the index program cannot give it its name: thumbs/a.jpg is "
                                   "there too"}}));
}

TEST_F(PictureDecisionTest, ADryRunNamesTheCopiesAndOrdersNone) {
  settings_.dry_run = true;
  known_.picture = HeaderResult{kPhoto, ""};
  const PictureDecision decision = decide();
  EXPECT_TRUE(decision.orders.empty());
  EXPECT_EQ(decision.report.made,
            (std::vector<CopyMade>{{"thumbs/a.jpg", {240, 160}, "missing"},
                                   {"medium/a.jpg", {1600, 1066}, "missing"}}));
  EXPECT_EQ(decision.report.outcome, PictureReport::Outcome::kMade);
}

// Without the image library, what needs it fails once with the reason;
// the rest is still decided.
TEST_F(PictureDecisionTest, WithoutTheImageLibrary) {
  known_.library_problem = "cannot load the image library: gone";
  PictureDecision decision = decide();
  EXPECT_FALSE(decision.wants_headers());
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"a.jpg", "cannot load the image library: gone"}}));

  known_.picture = HeaderResult{kPhoto, ""};
  copy_present(0);
  copy_present(1);
  copy_folders_[1].problem.clear();
  decision = decide();
  EXPECT_FALSE(decision.wants_headers());
  EXPECT_TRUE(decision.orders.empty());
  EXPECT_EQ(decision.report.failures,
            (std::vector<Problem>{{"a.jpg", "cannot load the image library: gone"}}));
}

}  // namespace
}  // namespace ombrelta::copymaker
