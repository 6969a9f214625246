// The rules of web copies: which videos, their names, what stops one, when one is made.
#include "rules/web_copies.h"

#include <gtest/gtest.h>

#include <set>

namespace ombrelta::copymaker {
namespace {

TEST(WebCopies, VideosAndTheirNames) {
  const std::vector<std::string> types = default_video_types();
  const struct {
    const char* name;
    const char* web_copy;  // null: not a video source
  } cases[] = {
      {"IMG_0004.MOV", "IMG_0004.mp4"},
      {"a.m4v", "a.mp4"},
      {"old.3GP", "old.mp4"},
      {"00001.MTS", "00001.mp4"},
      {"00002.m2ts", "00002.mp4"},
      {"Cam 1.Avi", "Cam 1.mp4"},
      {"x.y.mkv", "x.y.mp4"},
      {"clip.WEBM", "clip.mp4"},
      {"a.mp4", nullptr},
      {"a.MP4.mov", nullptr},
      {"a.mpg.mkv", nullptr},
      {".mov", nullptr},
      {"mov", nullptr},
      {"a.mov.txt", nullptr},
      {"a.movx", nullptr},
      {"a.jpg", nullptr},
  };
  // Matching ignores case, and the web copy keeps the stem and always ends in lower-case ".mp4".
  // These are not sources: a bare extension, a name without a dot, a type followed by more text,
  // mp4 itself, and stems ending in ".MP4" or ".mpg".
  for (const auto& c : cases) {
    const auto type = video_type(c.name, types);
    EXPECT_EQ(type.has_value(), c.web_copy != nullptr) << c.name;
    if (type && c.web_copy) {
      EXPECT_EQ(web_copy_name(c.name), c.web_copy) << c.name;
    }
  }
  // video_type returns the index into the list it is given: mkv is at position 1 in {avi, mkv}.
  EXPECT_FALSE(video_type("a.mov", {"mkv"}));
  EXPECT_EQ(video_type("a.MKV", {"avi", "mkv"}), 1u);
}

TEST(WebCopies, TheTypesOption) {
  // "NONE" gives an empty list, which turns videos off.
  EXPECT_EQ(parse_video_types("NONE").types, std::vector<std::string>{});
  // Entries are lower-cased, a leading dot is dropped, and a repeated entry is kept once in
  // first-seen order, so "MTS,.mov,mts" gives mts, mov.
  EXPECT_EQ(parse_video_types("MTS,.mov,mts").types, (std::vector<std::string>{"mts", "mov"}));
  EXPECT_EQ(parse_video_types("mov,m4v,3gp,mts,m2ts,avi,mkv,webm").types, default_video_types());
  // Each of these is rejected: empty input, mp4, an empty entry, and none mixed with types. In
  // each case types is empty and the error text is not.
  for (const char* wrong : {"", "mp4", "mov,", "mov,,avi", "none,mov"}) {
    const ParsedTypes parsed = parse_video_types(wrong);
    EXPECT_FALSE(parsed.types) << wrong;
    EXPECT_NE(parsed.error, "") << wrong;
  }
}

// What a folder's listing makes: for each video, the web copy made or the
// note of why not.
TEST(WebCopies, WhatStopsAWebCopy) {
  const std::set<std::string> ours = {"IMG_0005.mp4", "b.MP4"};
  const std::vector<std::string> names = {
      "IMG_0001.HEIC", "IMG_0001.MOV", "IMG_0002.MOV", "IMG_0003.mov", "IMG_0003.mp4",
      "IMG_0005.MOV",  "IMG_0005.mp4", "b.avi",        "b.MP4",        "c.mkv",
      "C.MTS",         "d.webm",       "d.mp4.mp4",    "e.jpeg",       "E.3gp",
  };
  // The predicate says which existing mp4 names count as made by this program.
  const std::vector<VideoPlan> plans = plan_web_copies(
      names, default_video_types(), [&](const std::string& name) { return ours.contains(name); });
  // Plans follow the listing order and cover only video sources. A picture with the same stem,
  // compared ignoring case, sets beside_its_picture, as e.jpeg does for E.3gp. A foreign
  // IMG_0003.mp4 blocks its copy. c.mkv and C.MTS both map to c.mp4 ignoring case; C.MTS takes it,
  // so c.mkv gets the note. d.mp4.mp4 blocks nothing.
  const struct {
    const char* source;
    const char* name;
    bool present;
    bool made_here;
    bool beside_its_picture;
    const char* note;  // "" when none
  } expected[] = {
      {"IMG_0001.MOV", "IMG_0001.mp4", false, true, true, ""},
      {"IMG_0002.MOV", "IMG_0002.mp4", false, true, false, ""},
      {"IMG_0003.mov", "IMG_0003.mp4", false, false, false,
       "no web copy: IMG_0003.mp4 is there, not made by this program: never replaced"},
      {"IMG_0005.MOV", "IMG_0005.mp4", true, true, false, ""},
      {"b.avi", "b.MP4", true, true, false, ""},
      {"c.mkv", "c.mp4", false, false, false, "no web copy: C.MTS makes c.mp4"},
      {"C.MTS", "C.mp4", false, true, false, ""},
      {"d.webm", "d.mp4", false, true, false, ""},
      {"E.3gp", "E.mp4", false, true, true, ""},
  };
  ASSERT_EQ(plans.size(), std::size(expected));
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const auto& want = expected[i];
    const VideoPlan& plan = plans[i];
    EXPECT_EQ(plan.source, want.source) << i;
    EXPECT_EQ(plan.name, want.name) << want.source;
    EXPECT_EQ(plan.present, want.present) << want.source;
    EXPECT_EQ(plan.made_here, want.made_here) << want.source;
    EXPECT_EQ(plan.beside_its_picture, want.beside_its_picture) << want.source;
    // A missing note is compared as the empty string, and every note names its source as its
    // subject.
    EXPECT_EQ(plan.note ? plan.note->text : "", want.note) << want.source;
    if (plan.note) {
      EXPECT_EQ(plan.note->subject, want.source);
    }
  }
}

TEST(WebCopies, WhenOneIsMadeAgain) {
  // Stamp 7/1000/5000/5000 matches the fact's remembered source values 1000 and 5000; 300 and 6000
  // are the copy's own.
  const FileStamp source{7, 1000, 5000, 5000};
  const WebCopyFact fact{"a.mov", 1000, 5000, 23, 1920, 1080, false, 300, 6000};
  const WebCopySettings same{23, 1920, 1080, false, false};
  EXPECT_FALSE(remake_web_copy(fact, source, same));
  // A change in inode or ctime alone does not call for a new copy.
  EXPECT_FALSE(remake_web_copy(fact, FileStamp{8, 1000, 5000, 9000}, same));  // inode, ctime
  const struct {
    std::optional<WebCopyFact> remembered;
    FileStamp source;
    WebCopySettings settings;
    const char* reason;
  } cases[] = {
      {std::nullopt, source, same, "missing"},
      {fact, source, {23, 1920, 1080, false, true}, "forced"},
      {fact, FileStamp{7, 1001, 5000, 5000}, same, "the source changed"},
      {fact, FileStamp{7, 1000, 5001, 5000}, same, "the source changed"},
      {fact, source, {28, 1920, 1080, false, false}, "other settings"},
      {fact, source, {23, 1280, 1080, false, false}, "other settings"},
      {fact, source, {23, 1920, 720, false, false}, "other settings"},
      {fact, source, {23, 1920, 1080, true, false}, "other settings"},
  };
  // Each case changes one thing: no fact gives "missing", the force flag gives "forced", a change
  // in either remembered source value gives "the source changed", and any different setting gives
  // "other settings".
  for (const auto& c : cases) {
    EXPECT_EQ(remake_web_copy(c.remembered, c.source, c.settings), c.reason) << c.reason;
  }
}

TEST(WebCopies, WhenTheVideoIsGone) {
  const WebCopyFact fact{"a.mov", 1000, 5000, 23, 1920, 1080, false, 300, 6000};
  // The copy's stamp matches the remembered 300 and 6000, so it is removed. A change of one unit
  // in either keeps it with a note, and with no stamp at all gone_source returns nothing.
  const auto removed = gone_source("a.mp4", fact, FileStamp{1, 300, 6000, 7000});
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->remove);
  EXPECT_EQ(removed->note, (Problem{"a.mp4", "removed: its video a.mov is gone"}));
  for (const FileStamp edited : {FileStamp{1, 301, 6000, 0}, FileStamp{1, 300, 6001, 0}}) {
    const auto kept = gone_source("a.mp4", fact, edited);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->remove);
    EXPECT_EQ(kept->note.text, "kept: changed since it was made from a.mov, now gone");
  }
  EXPECT_FALSE(gone_source("a.mp4", fact, std::nullopt));
}

}  // namespace
}  // namespace ombrelta::copymaker
