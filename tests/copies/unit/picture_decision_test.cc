// The decision on one picture, from what is known of it alone: which
// headers to read, which copies to make, what to report.
#include "rules/picture_decision.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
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
    return decide_picture(PictureCase{picture_, copy_folders_, settings_, folder_problem_}, known_);
  }
  // The facts the decision asks for; none when it decided.
  FactsNeeded needs() const {
    const PictureDecision decision = decide();
    EXPECT_TRUE(std::holds_alternative<FactsNeeded>(decision)) << "decided";
    return std::holds_alternative<FactsNeeded>(decision) ? std::get<FactsNeeded>(decision)
                                                         : FactsNeeded{};
  }
  Verdict verdict() const {
    const PictureDecision decision = decide();
    EXPECT_TRUE(std::holds_alternative<Verdict>(decision)) << "facts still needed";
    return std::holds_alternative<Verdict>(decision) ? std::get<Verdict>(decision) : Verdict{};
  }

  // "thumbs/a.jpg 240x160 missing" for each order.
  Strings orders(const Verdict& verdict) const {
    Strings lines;
    for (const CopyOrder& order : verdict.orders) {
      lines.push_back(order.path + " " + dimensions_text(order.size) + " " + order.reason);
    }
    return lines;
  }

  // The picture opened: its claim that of a 2000 x 1333 JPEG.
  void opened() {
    PictureAccess access;
    access.claim.format = PictureClaim::Format::kJpeg;
    access.claim.width = 2000;
    access.claim.height = 1333;
    access.claim.frames = 1;
    known_.access = access;
  }

  CopySettings settings_;
  PicturePlan picture_;
  std::vector<CopyFolderPlan> copy_folders_;
  std::string folder_problem_;
  KnownFacts known_;
};

// The picture's header first, then the picture opened for its copies.
TEST_F(PictureDecisionTest, ThePictureHeaderComesFirstThenThePictureOpened) {
  FactsNeeded needed = needs();
  EXPECT_TRUE(needed.picture_header);
  EXPECT_FALSE(needed.picture_access);
  EXPECT_TRUE(needed.copy_headers.empty());

  known_.picture = HeaderResult{kPhoto, ""};
  needed = needs();
  EXPECT_FALSE(needed.picture_header);
  EXPECT_TRUE(needed.picture_access);

  opened();
  const Verdict decided = verdict();
  EXPECT_EQ(orders(decided),
            (Strings{"thumbs/a.jpg 240x160 missing", "medium/a.jpg 1600x1066 missing"}));
  EXPECT_EQ(decided.report.outcome, PictureReport::Outcome::kUpToDate);  // until made
}

// A source (a.heic) makes its rendition a.jpg of full size, and the
// rendition's copies from the same decode; the rendition is made again
// only when its source or the settings changed, and one whose source has
// gone is to be removed.
TEST_F(PictureDecisionTest, ASourceMakesItsRenditionAndItsCopies) {
  picture_.name = "a.heic";
  picture_.rendition.emplace();
  picture_.rendition->name = "a.jpg";
  known_.picture = HeaderResult{HeaderFacts{PictureFormat::kHeif, {2000, 1333}}, ""};
  opened();
  Verdict decided = verdict();
  EXPECT_EQ(orders(decided), (Strings{"a.jpg 2000x1333 missing", "thumbs/a.jpg 240x160 missing",
                                      "medium/a.jpg 1600x1066 missing"}));
  EXPECT_EQ(decided.orders[0].size_index, kRenditionOrder);

  // Made by an earlier run, with its copies: nothing to do, until the
  // settings change.
  RenditionTarget& target = *picture_.rendition;
  target.present = true;
  target.entry.kind = EntryInfo::Kind::kFile;
  target.entry.mode = S_IFREG | 0644;
  target.remembered = RenditionFact{"a.heic", 5000, kPictureTime, 85, false, 900, kPictureTime};
  copy_present(0);
  copy_present(1);
  known_.copies = {CopyHeader{HeaderFacts{PictureFormat::kJpeg, {240, 160}}, ""},
                   CopyHeader{HeaderFacts{PictureFormat::kJpeg, {1600, 1066}}, ""}};
  EXPECT_TRUE(verdict().orders.empty());
  settings_.quality = 90;
  EXPECT_EQ(orders(verdict()), (Strings{"a.jpg 2000x1333 other settings"}));
  settings_.quality = 85;

  // A source that holds a JPEG picture is not taken for one.
  known_.picture = HeaderResult{kPhoto, ""};
  EXPECT_EQ(verdict().report.failures,
            (std::vector<Problem>{{"a.heic", "not a HEIF, AVIF, WebP, PNG or TIFF picture"}}));

  // A rendition whose source has gone: removed outside a dry run.
  PicturePlan gone;
  gone.name = "b.jpg";
  gone.source_gone = RenditionFact{"b.heic", 1, 2, 85, false, 3, 4};
  picture_ = gone;
  EXPECT_EQ(verdict().remove, gone.source_gone);
  settings_.dry_run = true;
  decided = verdict();
  EXPECT_FALSE(decided.remove);
  EXPECT_EQ(decided.report.notes,
            (std::vector<Problem>{{"b.jpg", "to remove: its source b.heic is gone"}}));
}

TEST_F(PictureDecisionTest, APictureNotToBeCopiedIsDecidedAtOnce) {
  picture_.passed_over = "not a JPEG or GIF name";
  Verdict decided = verdict();
  EXPECT_EQ(decided.report.outcome, PictureReport::Outcome::kPassedOver);
  EXPECT_EQ(decided.report.passed_over, "not a JPEG or GIF name");

  picture_.passed_over.clear();
  folder_problem_ = "Permission denied";
  decided = verdict();
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"a.jpg", "cannot open the folder: Permission denied"}}));

  folder_problem_.clear();
  known_.picture = HeaderResult{std::nullopt, "not a JPEG or GIF picture"};
  decided = verdict();
  EXPECT_TRUE(decided.orders.empty());
  EXPECT_EQ(decided.report.outcome, PictureReport::Outcome::kFailed);
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"a.jpg", "not a JPEG or GIF picture"}}));

  // The library's reading of the size, or a remembered one, is held to the
  // pixel budget too.
  known_.picture = HeaderResult{HeaderFacts{PictureFormat::kJpeg, {60000, 60000}}, ""};
  decided = verdict();
  EXPECT_TRUE(decided.orders.empty());
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"a.jpg", "60000 x 60000 pixels, over the limit of 200000000"}}));
  // All its frames too: those a header reader that stopped early did not count.
  known_.picture = HeaderResult{HeaderFacts{PictureFormat::kGif, {2000, 2000}, 600}, ""};
  decided = verdict();
  EXPECT_TRUE(decided.orders.empty());
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"a.jpg",
                                   "600 frames of 2000 x 2000 pixels, over the limit of "
                                   "2000000000 for all frames"}}));
}

// A picture that cannot be opened, or whose claim is over the budget, is
// never given to the image library; found when its copies are to be made,
// it fails after what is said of its copies.
TEST_F(PictureDecisionTest, APictureOpenedIsHeldToItsClaim) {
  struct Case {
    const char* what;
    std::string not_opened;
    std::uint32_t width;
    bool cut;
    const char* failure;
  };
  const Case cases[] = {
      {"not opened", "Permission denied", 0, false, "cannot be read: Permission denied"},
      {"over the budget", "", 65535, false, "65535 x 65535 pixels, over the limit of 200000000"},
      {"cut short", "", 2000, true, "cut short: the file ends before the picture does"},
  };
  for (const Case& c : cases) {
    PictureAccess access;
    access.not_opened = c.not_opened;
    access.claim.format = PictureClaim::Format::kGif;
    access.claim.width = access.claim.height = c.width;
    access.claim.frames = 1;
    access.claim.cut = c.cut;
    known_.access = access;
    known_.picture.reset();
    EXPECT_EQ(verdict().report.failures, (std::vector<Problem>{{"a.jpg", c.failure}})) << c.what;

    known_.picture = HeaderResult{kPhoto, ""};
    copy_folders_[1].problem = "not a folder";
    const Verdict decided = verdict();
    EXPECT_TRUE(decided.orders.empty()) << c.what;
    EXPECT_EQ(decided.report.failures,
              (std::vector<Problem>{{"medium", "not a folder", true}, {"a.jpg", c.failure}}))
        << c.what;
    copy_folders_[1].problem.clear();
  }
}

// Only a copy whose age and presence do not tell has its header read; what
// it tells decides.
TEST_F(PictureDecisionTest, ACopysHeaderIsReadOnlyWhenItMustBe) {
  known_.picture = HeaderResult{kPhoto, ""};
  opened();
  copy_present(0);
  copy_present(1, -1);
  EXPECT_EQ(needs().copy_headers, (std::vector<std::size_t>{0}));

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
    Strings expected;
    if (c.order) expected.push_back(c.order);
    expected.push_back("medium/a.jpg 1600x1066 older than the picture");
    EXPECT_EQ(orders(verdict()), expected) << (c.order ? c.order : "up to date");
  }
}

TEST_F(PictureDecisionTest, NotesAndFailuresOfEachCopy) {
  known_.picture = HeaderResult{HeaderFacts{PictureFormat::kJpeg, {1500, 1000}}, ""};
  copy_present(0, 10, S_IFREG | 0444);
  picture_.copies[1].found = CopyFound{CopyFound::State::kPresent, "A.JPG", false};
  settings_.force = true;
  Verdict decided = verdict();
  EXPECT_TRUE(decided.orders.empty());
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"thumbs/a.jpg", "read-only: not replaced"}}));
  EXPECT_EQ(decided.report.notes,
            (std::vector<Problem>{{"medium/A.JPG", "left as it is: the picture fits 1600x1200"}}));

  copy_present(0, 10, S_IFDIR | 0755);
  copy_folders_[1].problem = "not a folder";
  known_.picture = HeaderResult{kPhoto, ""};
  decided = verdict();
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"thumbs/a.jpg", "a folder: not replaced"},
                                  {"medium", "not a folder", true}}));
  EXPECT_EQ(decided.report.outcome, PictureReport::Outcome::kFailed);

  picture_.copies[0].found = CopyFound{CopyFound::State::kPending, "m_a.jpg", true};
  decided = verdict();
  EXPECT_EQ(decided.report.notes,
            (std::vector<Problem>{{"thumbs/m_a.jpg",
                                   "the index program cannot give it its name: thumbs/a.jpg is "
                                   "there too"}}));
}

TEST_F(PictureDecisionTest, ADryRunNamesTheCopiesAndOrdersNone) {
  settings_.dry_run = true;
  known_.picture = HeaderResult{kPhoto, ""};
  const Verdict decided = verdict();  // the picture is not opened
  EXPECT_TRUE(decided.orders.empty());
  EXPECT_EQ(decided.report.made,
            (std::vector<CopyMade>{{"thumbs/a.jpg", {240, 160}, "missing"},
                                   {"medium/a.jpg", {1600, 1066}, "missing"}}));
  EXPECT_EQ(decided.report.outcome, PictureReport::Outcome::kMade);
}

// Without the image library, what needs it fails once with the reason;
// the rest is still decided.
TEST_F(PictureDecisionTest, WithoutTheImageLibrary) {
  known_.library_problem = "cannot load the image library: gone";
  EXPECT_EQ(verdict().report.failures,
            (std::vector<Problem>{{"a.jpg", "cannot load the image library: gone"}}));

  known_.picture = HeaderResult{kPhoto, ""};
  copy_present(0);
  copy_present(1);
  const Verdict decided = verdict();
  EXPECT_TRUE(decided.orders.empty());
  EXPECT_EQ(decided.report.failures,
            (std::vector<Problem>{{"a.jpg", "cannot load the image library: gone"}}));
}

// A fact store of a test: the facts it remembers, and whether it reads the
// files too (a photograph, its copies unreadable), with what it was asked.
class FakeFacts final : public FactSource {
 public:
  std::optional<HeaderFacts> picture;
  std::map<std::size_t, HeaderFacts> copies;
  bool files = false;
  Strings asked;

  bool fetch(const FactsNeeded& needed, KnownFacts& known) override {
    bool learned = false;
    if (needed.picture_header) {
      asked.push_back("picture header");
      if (picture || files) known.picture = HeaderResult{picture.value_or(kPhoto), ""};
      learned = picture || files;
    }
    if (needed.picture_access) {
      asked.push_back("picture opened");
      if (files) known.access = PictureAccess{"", {PictureClaim::Format::kJpeg, 2000, 1333, 1}};
      learned = learned || files;
    }
    for (const std::size_t i : needed.copy_headers) {
      asked.push_back("copy header " + std::to_string(i));
      if (copies.contains(i)) {
        known.copies[i] = CopyHeader{copies.at(i), ""};
      } else if (files) {
        known.copies[i] = CopyHeader{std::nullopt, ""};
      } else {
        continue;
      }
      learned = true;
    }
    return learned;
  }
};

// One loop decides from the fact store alone, asking it for the facts each
// decision lacks until it learns nothing more, or from the store and the
// files: the store alone leaves undecided what only the files can tell.
TEST_F(PictureDecisionTest, TheLoopLooksUpWhatEachDecisionLacks) {
  copy_present(0);
  copy_present(1);
  const PictureCase here{picture_, copy_folders_, settings_, folder_problem_};

  FakeFacts remembered;
  remembered.picture = kPhoto;
  remembered.copies = {{0, {PictureFormat::kJpeg, {240, 160}}},
                       {1, {PictureFormat::kJpeg, {1600, 1066}}}};
  KnownFacts known = known_;
  std::optional<Verdict> decided = settle(here, known, remembered);
  ASSERT_TRUE(decided);
  EXPECT_TRUE(decided->orders.empty());
  EXPECT_EQ(decided->report.outcome, PictureReport::Outcome::kUpToDate);
  EXPECT_EQ(remembered.asked, (Strings{"picture header", "copy header 0", "copy header 1"}));

  remembered.copies.erase(1);
  remembered.asked.clear();
  known = known_;
  EXPECT_FALSE(settle(here, known, remembered));
  EXPECT_EQ(remembered.asked,
            (Strings{"picture header", "copy header 0", "copy header 1", "copy header 1"}));
  EXPECT_TRUE(known.picture);  // what the store told stays known

  // The files go on from there: the copy unreadable, the picture opened.
  FakeFacts files;
  files.files = true;
  decided = settle(here, known, files);
  ASSERT_TRUE(decided);
  EXPECT_EQ(orders(*decided), (Strings{"medium/a.jpg 1600x1066 unreadable"}));
  EXPECT_EQ(files.asked, (Strings{"copy header 1", "picture opened"}));

  // Nothing remembered: the store is asked once.
  FakeFacts empty;
  known = known_;
  EXPECT_FALSE(settle(here, known, empty));
  EXPECT_EQ(empty.asked, (Strings{"picture header"}));
}

}  // namespace
}  // namespace ombrelta::copymaker
