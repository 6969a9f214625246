// The rules of renditions: sources, names, what stands for one, when one is made.
#include "rules/renditions.h"

#include <gtest/gtest.h>

#include <set>

namespace ombrelta::copymaker {
namespace {

// Each case is checked twice: source_type must find a type exactly when a rendition is expected,
// and rendition_name then swaps only the last extension for .jpg, keeping the stem's case and
// inner dots ("scan.v2.TIFF" gives "scan.v2.jpg"). A stem that itself ends in a picture extension
// ("x.jpg.png", "photo.jpeg.heic"), a name with no stem (".png") and an extension that only starts
// like a listed one ("a.pngx") are not sources.
TEST(Renditions, SourcesAndTheirNames) {
  const std::vector<std::string> types = default_rendition_types();
  const struct {
    const char* name;
    // A null rendition means source_type must return no type for the name.
    const char* rendition;  // null: not a source
  } cases[] = {
      {"IMG_0001.HEIC", "IMG_0001.jpg"},
      {"a.heif", "a.jpg"},
      {"b.AviF", "b.jpg"},
      {"c.webp", "c.jpg"},
      {"Shot 1.PNG", "Shot 1.jpg"},
      {"scan.tif", "scan.jpg"},
      {"scan.v2.TIFF", "scan.v2.jpg"},
      {"x.jpg.png", nullptr},
      {"old.gif.webp", nullptr},
      {"a.JPG", nullptr},
      {"a.png.txt", nullptr},
      {".png", nullptr},
      {"png", nullptr},
      {"a.jp2", nullptr},
      {"a.pngx", nullptr},
      {"photo.jpeg.heic", nullptr},
  };
  for (const auto& c : cases) {
    const auto type = source_type(c.name, types);
    EXPECT_EQ(type.has_value(), c.rendition != nullptr) << c.name;
    // rendition_name is checked only when both sides agree the name is a source, so a wrong answer
    // from source_type shows up as one failure, not two.
    if (type && c.rendition) {
      EXPECT_EQ(rendition_name(c.name), c.rendition) << c.name;
    }
  }
  // source_type looks only in the list it is given, so "heic" is not found when the list holds
  // just "png".
  EXPECT_FALSE(source_type("a.heic", {"png"}));
  // The result is the type's index in the list, matched ignoring case: "PNG" finds "png" at index
  // 1.
  EXPECT_EQ(source_type("a.PNG", {"webp", "png"}), 1u);
}

TEST(Renditions, TheTypesOption) {
  // "none" gives an empty list, which is not the same as a parse failure.
  EXPECT_EQ(parse_rendition_types("none").types, std::vector<std::string>{});
  // Types are lowercased and lose a leading dot, and a repeat is dropped with the first order
  // kept: "PNG,.heic,png" gives {"png", "heic"}.
  EXPECT_EQ(parse_rendition_types("PNG,.heic,png").types,
            (std::vector<std::string>{"png", "heic"}));
  EXPECT_EQ(parse_rendition_types("heic,heif,avif,webp,png,tif,tiff").types,
            default_rendition_types());
  // Each of these gives no types and a non-empty error: an empty option, the rendition's own type,
  // an empty item from a trailing or doubled comma, and "none" beside other types.
  for (const char* wrong : {"", "jpg", "png,", "png,,heic", "none,png"}) {
    const ParsedTypes parsed = parse_rendition_types(wrong);
    EXPECT_FALSE(parsed.types) << wrong;
    EXPECT_NE(parsed.error, "") << wrong;
  }
}

// What a folder's listing makes: for each source, the rendition made or the
// note of why not.
TEST(Renditions, WhatStandsForARendition) {
  // The predicate passed to plan_renditions answers whether a listed name was made by this tool;
  // the match is exact, so "img_0006.jpg" is not ours.
  const std::set<std::string> ours = {"IMG_0005.jpg", "IMG_0006.jpg"};
  const std::vector<std::string> names = {
      "IMG_0001.HEIC", "IMG_0003.HEIC", "IMG_0003.JPG",  "b.png",        "b.Jpeg",
      "c.webp",        "c.gif",         "d.tif",         "D.JPE",        "e.png",
      "e.HEIC",        "E.webp",        "IMG_0005.HEIC", "IMG_0005.jpg", "IMG_0006.png",
      "img_0006.jpg",  "IMG_0006.gif",  "f.jpg.png",     "g.png",        "g.jpg.jpg",
  };
  const std::vector<std::string> types = default_rendition_types();
  // One plan comes per source, in listing order; the 20 names give 11 plans, as "f.jpg.png" is no
  // source and pictures such as "b.Jpeg" only stand for one.
  const std::vector<RenditionPlan> plans =
      plan_renditions(names, types, [&](const std::string& name) { return ours.contains(name); });
  const struct {
    const char* source;
    const char* name;
    bool present;
    bool made_here;
    const char* note;  // "" when none
  } expected[] = {
      {"IMG_0001.HEIC", "IMG_0001.jpg", false, true, ""},
      {"IMG_0003.HEIC", "IMG_0003.jpg", false, false, "no rendition: IMG_0003.JPG stands for it"},
      {"b.png", "b.jpg", false, false, "no rendition: b.Jpeg stands for it"},
      {"c.webp", "c.jpg", false, false, "no rendition: c.gif stands for it"},
      {"d.tif", "d.jpg", false, false, "no rendition: D.JPE stands for it"},
      {"e.png", "e.jpg", false, false, "no rendition: e.HEIC makes e.jpg"},
      {"e.HEIC", "e.jpg", false, true, ""},
      {"E.webp", "E.jpg", false, false, "no rendition: e.HEIC makes E.jpg"},
      {"IMG_0005.HEIC", "IMG_0005.jpg", true, true, ""},
      {"IMG_0006.png", "IMG_0006.jpg", false, false, "no rendition: img_0006.jpg stands for it"},
      {"g.png", "g.jpg", false, true, ""},
  };
  // Asserted first so that indexing expected by the plans' index stays in range.
  ASSERT_EQ(plans.size(), std::size(expected));
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const auto& want = expected[i];
    const RenditionPlan& plan = plans[i];
    EXPECT_EQ(plan.source, want.source) << i;
    EXPECT_EQ(plan.name, want.name) << want.source;
    EXPECT_EQ(plan.present, want.present) << want.source;
    EXPECT_EQ(plan.made_here, want.made_here) << want.source;
    // A plan with no note is compared as the empty string.
    EXPECT_EQ(plan.note ? plan.note->text : "", want.note) << want.source;
    if (plan.note) {
      // Every note is about the source it was planned for.
      EXPECT_EQ(plan.note->subject, want.source);
    }
  }
  // A rendition already made keeps the name it is stored under.
  const std::vector<RenditionPlan> upper = plan_renditions(
      {"A.HEIC", "A.JPG"}, types, [](const std::string& name) { return name == "A.JPG"; });
  // "A.JPG" is ours, so it is the rendition itself: made here, present, and named as stored rather
  // than "A.jpg".
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_TRUE(upper[0].made_here);
  EXPECT_TRUE(upper[0].present);
  EXPECT_EQ(upper[0].name, "A.JPG");
}

// An animation's rendition is a GIF picture: a picture of its stem with
// .gif, .jpg, .jpeg or .jpe stands for it, and one of ours at the .gif name
// is the rendition.
TEST(Renditions, AnAnimationBecomesAGif) {
  const std::set<std::string> ours = {"d.gif", "e.jpg"};
  const std::set<std::string> animations = {"a.webp", "b.webp", "c.webp",
                                            "d.webp", "e.webp", "g.png"};
  // The fourth argument says which sources are animations; an animated source is planned a .gif
  // rendition.
  const std::vector<RenditionPlan> plans = plan_renditions(
      {"a.webp", "b.webp", "B.GIF", "c.JPG", "c.webp", "d.gif", "d.webp", "e.jpg", "e.webp",
       "f.webp", "g.heic", "g.png"},
      default_rendition_types(), [&](const std::string& name) { return ours.contains(name); },
      [&](const std::string& name) { return animations.contains(name); });
  const struct {
    const char* source;
    const char* name;
    bool present;
    bool made_here;
    const char* note;
  } expected[] = {
      {"a.webp", "a.gif", false, true, ""},
      {"b.webp", "b.gif", false, false, "no rendition: B.GIF stands for it"},
      {"c.webp", "c.gif", false, false, "no rendition: c.JPG stands for it"},
      {"d.webp", "d.gif", true, true, ""},
      // A still rendition of ours, from before the source became an animation.
      {"e.webp", "e.gif", false, false, "no rendition: e.jpg stands for it"},
      {"f.webp", "f.jpg", false, true, ""},
      {"g.heic", "g.jpg", false, true, ""},
      // An animated PNG beside a still source of its stem, which wins.
      {"g.png", "g.gif", false, false, "no rendition: g.heic makes g.jpg"},
  };
  ASSERT_EQ(plans.size(), std::size(expected));
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const auto& want = expected[i];
    EXPECT_EQ(plans[i].source, want.source) << i;
    EXPECT_EQ(plans[i].name, want.name) << want.source;
    // animated follows the predicate even where the plan loses, as g.png does to the still g.heic.
    EXPECT_EQ(plans[i].animated, animations.contains(want.source)) << want.source;
    EXPECT_EQ(plans[i].present, want.present) << want.source;
    EXPECT_EQ(plans[i].made_here, want.made_here) << want.source;
    EXPECT_EQ(plans[i].note ? plans[i].note->text : "", want.note) << want.source;
  }
}

TEST(Renditions, WhenOneIsMadeAgain) {
  const FileStamp source{7, 1000, 5000, 5000};
  // The rendition's fact pairs the source's name and stamp fields with the settings it was made
  // with and its own stamp fields.
  const RenditionFact fact{"a.heic", 1000, 5000, 85, false, 300, 6000};
  const RenditionHow same{85, false};
  // Equal stamp fields and settings, without force, give no reason: the rendition stays.
  EXPECT_FALSE(remake_rendition(fact, source, same, false));
  EXPECT_FALSE(
      remake_rendition(fact, FileStamp{8, 1000, 5000, 9000}, same, false));  // inode, ctime
  // With no fact at all the reason is "missing", whatever the stamps.
  EXPECT_EQ(remake_rendition(std::nullopt, source, same, false), "missing");
  EXPECT_EQ(remake_rendition(fact, source, same, true), "forced");
  // A change in either the second or the third stamp field counts as a changed source.
  EXPECT_EQ(remake_rendition(fact, FileStamp{7, 1001, 5000, 5000}, same, false),
            "the source changed");
  EXPECT_EQ(remake_rendition(fact, FileStamp{7, 1000, 5001, 5000}, same, false),
            "the source changed");
  // A difference in either RenditionHow field gives "other settings".
  EXPECT_EQ(remake_rendition(fact, source, {90, false}, false), "other settings");
  EXPECT_EQ(remake_rendition(fact, source, {85, true}, false), "other settings");
}

TEST(Renditions, WhenTheSourceIsGone) {
  const RenditionFact fact{"a.heic", 1000, 5000, 85, false, 300, 6000};
  // still_as_written compares the stamp's second and third fields with the fact's last two (300,
  // 6000); the first and fourth fields do not take part.
  EXPECT_TRUE(still_as_written(fact, FileStamp{1, 300, 6000, 7000}));
  // An untouched rendition whose source is gone is removed, and the note's subject is the
  // rendition's name.
  const auto removed = gone_source("a.jpg", fact, FileStamp{1, 300, 6000, 7000});
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->remove);
  EXPECT_EQ(removed->note, (Problem{"a.jpg", "removed: its source a.heic is gone"}));
  // A rendition whose second or third field no longer matches the fact is kept, with a note naming
  // the gone source.
  for (const FileStamp edited : {FileStamp{1, 301, 6000, 0}, FileStamp{1, 300, 6001, 0}}) {
    const auto kept = gone_source("a.jpg", fact, edited);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->remove);
    EXPECT_EQ(kept->note.text, "kept: changed since it was made from a.heic, now gone");
  }
  // With no stamp for the rendition there is nothing to remove or keep.
  EXPECT_FALSE(gone_source("a.jpg", fact, std::nullopt));
}

}  // namespace
}  // namespace ombrelta::copymaker
