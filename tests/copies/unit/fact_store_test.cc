#include "copymaker/fact_store.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrelta::copymaker {
namespace {

const FileStamp kStamp{12, 3456, 1'700'000'000'123'456'789, 1'700'000'001'000'000'000};
const HeaderFacts kJpeg{PictureFormat::kJpeg, {2000, 1333}};
const HeaderFacts kGif{PictureFormat::kGif, {240, 160}, 600};

// What a run notes, the next run reads back, whatever bytes the names hold.
TEST(FactStore, TheNextRunReadsBackWhatARunNoted) {
  FactStore first(2);
  const std::string odd[] = {"a b.jpg", "new\nline.jpg", "back\\slash.gif", "\\n.jpg",
                             "\xFF\x01.jpg"};
  for (const std::string& name : odd) first.note_source(name, kStamp, kJpeg);
  first.note_made(0, "A.JPG", kStamp, kGif);
  first.note_made(1, "medium.jpg", kStamp, kJpeg);

  FactStore next(2);
  next.read(0, first.text(0));
  for (const std::string& name : odd) EXPECT_EQ(next.source(name, kStamp), kJpeg) << name;
  EXPECT_EQ(next.made(0, "A.JPG", kStamp), kGif);
  EXPECT_FALSE(next.made(0, "medium.jpg", kStamp));  // another folder's copy
  EXPECT_FALSE(next.made(1, "medium.jpg", kStamp));  // that folder's file was not read
}

// The renditions a run wrote are remembered in every copy folder, with the
// formats they are made from.
TEST(FactStore, RemembersRenditions) {
  FactStore first(2);
  const RenditionFact heic{"IMG\t1.HEIC", 5000, 7, 85, false, 300, 9};
  const RenditionFact png{"b.png", 10, 11, 90, true, 12, 13};
  first.note_rendition("IMG\t1.jpg", heic);
  first.note_rendition("b.jpg", png);
  const HeaderFacts heif{PictureFormat::kHeif, {4032, 3024}};
  first.note_source("IMG\t1.HEIC", kStamp, heif);
  for (const std::size_t folder : {0u, 1u}) {
    FactStore next(2);
    next.read(folder, first.text(folder));
    EXPECT_EQ(next.renditions(), (std::map<std::string, RenditionFact, std::less<>>{
                                     {"IMG\t1.jpg", heic}, {"b.jpg", png}}));
    EXPECT_EQ(next.source("IMG\t1.HEIC", kStamp), heif);
    // Not noted by the next run: forgotten.
    FactStore third(2);
    third.read(folder, next.text(folder));
    EXPECT_TRUE(third.renditions().empty());
  }
}

// The web copies of videos a run wrote are remembered in every copy folder.
TEST(FactStore, RemembersWebCopies) {
  FactStore first(2);
  const WebCopyFact mov{"IMG\t4.MOV", 5000, 7, 23, 1920, 1080, false, 300, 9};
  const WebCopyFact mts{"c.MTS", 10, 11, 28, 1280, 720, true, 12, 13};
  first.note_web_copy("IMG\t4.mp4", mov);
  first.note_web_copy("c.mp4", mts);
  first.note_rendition("IMG\t4.jpg", RenditionFact{"IMG\t4.HEIC", 1, 2, 85, false, 3, 4});
  for (const std::size_t folder : {0u, 1u}) {
    FactStore next(2);
    next.read(folder, first.text(folder));
    EXPECT_EQ(next.web_copies(), (std::map<std::string, WebCopyFact, std::less<>>{
                                     {"IMG\t4.mp4", mov}, {"c.mp4", mts}}));
    EXPECT_EQ(next.renditions().size(), 1u);
    // Not noted by the next run: forgotten.
    FactStore third(2);
    third.read(folder, next.text(folder));
    EXPECT_TRUE(third.web_copies().empty());
  }
}

// The MP4 files of others looked into are remembered by their stamps, in
// every copy folder, while a run asks for them.
TEST(FactStore, RemembersTheMp4FilesLookedInto) {
  FactStore first(2);
  first.note_looked_into("own\n.mp4", kStamp);
  for (const std::size_t folder : {0u, 1u}) {
    FactStore next(2);
    next.read(folder, first.text(folder));
    FileStamp changed = kStamp;
    ++changed.mtime_ns;
    EXPECT_FALSE(next.looked_into("own\n.mp4", changed));
    EXPECT_FALSE(next.looked_into("other.mp4", kStamp));
    EXPECT_TRUE(next.looked_into("own\n.mp4", kStamp));
    // Asked for by the next run, not by the one after it: then forgotten.
    FactStore third(2);
    third.read(folder, next.text(folder));
    FactStore fourth(2);
    fourth.read(folder, third.text(folder));
    EXPECT_FALSE(fourth.looked_into("own\n.mp4", kStamp));
  }
}

// The videos passed over after their probes are remembered, in every copy
// folder, with all their decision depended on.
TEST(FactStore, RemembersTheVideosPassedOver) {
  const PassedOverWhen when{kStamp, true, false, 200'000'000, 0.1 + 0.2};
  FactStore first(2);
  first.note_passed_over("IMG\t1.MOV", when, "the motion of a live photo");
  for (const std::size_t folder : {0u, 1u}) {
    FactStore next(2);
    next.read(folder, first.text(folder));
    for (auto change : {+[](PassedOverWhen& w) { ++w.stamp.ctime_ns; },
                        +[](PassedOverWhen& w) { w.beside_its_picture = false; },
                        +[](PassedOverWhen& w) { w.live_photos = true; },
                        +[](PassedOverWhen& w) { --w.max_pixels; },
                        +[](PassedOverWhen& w) { w.max_seconds = 0.3; }}) {
      PassedOverWhen changed = when;
      change(changed);
      EXPECT_FALSE(next.passed_over("IMG\t1.MOV", changed));
    }
    EXPECT_EQ(next.passed_over("IMG\t1.MOV", when), "the motion of a live photo");
    // Asked for by the next run, not by the one after it: then forgotten.
    FactStore third(2);
    third.read(folder, next.text(folder));
    FactStore fourth(2);
    fourth.read(folder, third.text(folder));
    EXPECT_FALSE(fourth.passed_over("IMG\t1.MOV", when));
  }
}

// Any change of size, times or file makes the header worth reading again.
TEST(FactStore, AChangedFileIsNotKnown) {
  FactStore first(1);
  first.note_source("a.jpg", kStamp, kJpeg);
  FactStore next(1);
  next.read(0, first.text(0));
  for (auto change : {+[](FileStamp& s) { ++s.inode; }, +[](FileStamp& s) { ++s.size; },
                      +[](FileStamp& s) { ++s.mtime_ns; }, +[](FileStamp& s) { ++s.ctime_ns; }}) {
    FileStamp changed = kStamp;
    change(changed);
    EXPECT_FALSE(next.source("a.jpg", changed));
  }
  EXPECT_FALSE(next.source("A.jpg", kStamp));
  EXPECT_EQ(next.source("a.jpg", kStamp), kJpeg);
}

// Only what was asked for or noted goes on: facts of files gone drop out.
TEST(FactStore, KeepsWhatThisRunUsed) {
  FactStore first(1);
  first.note_source("kept.jpg", kStamp, kJpeg);
  first.note_source("gone.jpg", kStamp, kJpeg);
  FactStore next(1);
  next.read(0, first.text(0));
  ASSERT_TRUE(next.source("kept.jpg", kStamp));
  FactStore third(1);
  third.read(0, next.text(0));
  EXPECT_TRUE(third.source("kept.jpg", kStamp));
  EXPECT_FALSE(third.source("gone.jpg", kStamp));
}

// A file that is not the cache's own, or damaged anywhere, is not trusted.
TEST(FactStore, TrustsNothingOfAStrangeFile) {
  FactStore noted(1);
  noted.note_source("a.jpg", kStamp, kJpeg);
  const std::string good = noted.text(0);
  const std::string bad[] = {
      "",
      "something else\n",
      good.substr(0, good.size() - 1),              // no last line end
      good + "p 1 2 3 4 bmp 10 10 1 b.jpg\n",       // unknown format
      good + "p 1 2 3 4 jpeg 0 10 1 b.jpg\n",       // no size
      good + "p 1 2 3 4 gif 10 10 0 b.gif\n",       // no frames
      good + "p 1 2 3 jpeg 10 10 1 b.jpg\n",        // a number missing
      good + "p 1 2 3 4 jpeg 10 10 b.jpg\n",        // the frames missing, as in version 1
      good + "x 1 2 3 4 jpeg 10 10 1 b.jpg\n",      // unknown kind
      good + "p 1 2 3 4 jpeg 10 10 1 \n",           // no name
      good + "p 1 2 3 4 jpeg 10 10 1 a\\q.jpg\n",   // unknown escape
      good + "r 1 2 3 4 85 0 a.jpg\n",              // a rendition without its source
      good + "r 1 2 3 4 85 a.jpg\ta.png\n",         // a number missing
      good + "v 1 2 3 4 23 1920 1080 0 a.mp4\n",    // a web copy without its video
      good + "v 1 2 3 4 23 1920 0 a.mp4\ta.mov\n",  // a number missing
      good + "o 1 2 3 4 1 0 200 3600 a.mov\n",      // a video passed over without why
      good + "o 1 2 3 4 1 0 200 a.mov\twhy\n",      // a number missing
      // Another version: version 1 had no frames, a later one is not this program's.
      "ombrelta-copies header facts 1\n" + good.substr(good.find('\n') + 1),
      "ombrelta-copies header facts 3\n" + good.substr(good.find('\n') + 1),
  };
  for (const std::string& text : bad) {
    FactStore cache(1);
    cache.read(0, text);
    EXPECT_FALSE(cache.source("a.jpg", kStamp)) << text;
  }
  FactStore cache(1);
  cache.read(0, good);
  EXPECT_TRUE(cache.source("a.jpg", kStamp));
}

}  // namespace
}  // namespace ombrelta::copymaker
