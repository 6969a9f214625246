/*
 * Checks the copy maker's picture-name rules against the index program's own picture scan. Each
 * name goes onto a fake platform as a one-byte file, picture_scan fills a catalogue, and the set
 * of names the catalogue keeps must equal the set that is_picture_name accepts. has_picture_type
 * is then held to JPEG and GIF endings alone.
 */
#include "rules/picture_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalogue/scans.h"
#include "fake/fake_platform.h"

namespace ombrelta::copymaker {
namespace {

// The copy maker takes exactly the names the index program's picture scan
// takes.
TEST(PictureNames, TheIndexProgramsPictures) {
  const std::vector<std::string> names = {
      "b.jpg",      "A.GIF",     "photo.jpg.bak", "scan.JPEG", "old.gifs",    "image.png",
      "jpg",        "x.Jp2",     "a.jp",          "notes.txt", ".hidden.gif", "m_a.jpg",
      "GIF",        "a.gi",      "x.jpeg~",       "\xC9.JPG",  "a.j p",       "a..gif",
      "thumbs.Gif", "a.jpg.txt", "trip",          "GIF.x",     ".gif",        "x.jfif",
  };
  testing::FakePlatform os;
  for (const std::string& name : names) os.add_file(name, 1);
  Catalogue cat;
  picture_scan(os, cat);
  std::set<std::string> index_pictures;
  // The scanned names are gathered from JPGS entries 1 up to below JPGNUM into a set, so neither
  // order nor repeats count in the comparison.
  for (int i = 1; i < cat.JPGNUM; ++i) index_pictures.insert(cat.JPGS[i].NAVN.str());

  std::set<std::string> ours;
  for (const std::string& name : names) {
    if (is_picture_name(name)) ours.insert(name);
  }
  EXPECT_EQ(ours, index_pictures);
  EXPECT_EQ(ours.count("x.Jp2"), 1u);
  EXPECT_EQ(ours.count("image.png"), 0u);
}

// This rule is narrower than is_picture_name: x.jp2 passes the scan's name rule but has no type
// here. Only the last ending counts, so x.gif.jpg holds a type and notes.jpg.txt does not.
TEST(PictureNames, OnlyJpegAndGifTypesHoldAPictureToCopy) {
  for (const char* name :
       {"a.jpg", "A.JPG", "b.jpeg", "c.JPE", "d.jfif", "e.gif", "F.GiF", "x.gif.jpg"}) {
    EXPECT_TRUE(has_picture_type(name)) << name;
  }
  for (const char* name :
       {"notes.jpg.txt", "photo.jpg.bak", "old.gifs", "x.jp2", ".jpg", ".gif", "a.jp", "jpg"}) {
    EXPECT_FALSE(has_picture_type(name)) << name;
  }
}

}  // namespace
}  // namespace ombrelta::copymaker
