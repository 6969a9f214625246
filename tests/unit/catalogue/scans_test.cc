/*
 * Tests subdirectory_scan and picture_scan, which list the working folder into the DIRS and JPGS
 * tables. Both keep entries in byte order from slot 1, with DIRNUM and JPGNUM one past the last.
 * They warn on the console for names with capitals, counting the warnings in UPDIRS and UPFILE,
 * and report in one line how many entries a full table left out. The tests use a FakePlatform and
 * check the tables, console, counters and recorded describe calls.
 */
#include "catalogue/scans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"

namespace ombrelta {
namespace {

using testing::FakePlatform;

// DIRNUM 1 means no folders were taken.
std::vector<std::string> dirs(const Catalogue& cat) {
  std::vector<std::string> out;
  for (int i = 1; i < cat.DIRNUM; ++i) out.push_back(cat.DIRS[i].str());
  return out;
}

std::vector<std::string> pictures(const Catalogue& cat) {
  std::vector<std::string> out;
  for (int i = 1; i < cat.JPGNUM; ++i) out.push_back(cat.JPGS[i].NAVN.str());
  return out;
}

// Byte order puts capitals before '_' and '_' before small letters; .git is not taken. DIRNUM 6 is
// 5 entries plus one, and the warnings follow the order in which the folders were added.
TEST(SubdirectoryScan, OrdersByBytesAndWarnsInListingOrder) {
  FakePlatform os;
  for (const char* name : {"b", "A", "a", "_x", "Zeta", ".git"}) os.add_dir(name);
  Catalogue cat;
  subdirectory_scan(os, cat);
  EXPECT_EQ(dirs(cat), (std::vector<std::string>{"A", "Zeta", "_x", "a", "b"}));
  EXPECT_EQ(cat.DIRNUM, 6);
  EXPECT_EQ(cat.UPDIRS, 2);
  EXPECT_EQ(os.console, "A\a\nZeta\a\n");
}

// Only the folder added with add_dir's default attributes is taken; Readonly and Hidden have
// capitals but draw no warning because they are not taken.
TEST(SubdirectoryScan, TakesOnlyPlainDirectories) {
  FakePlatform os;
  os.add_dir("archive", 0x30);
  os.add_dir("Readonly", 0x11);
  os.add_dir("Hidden", 0x12);
  os.add_dir("link", 0x410);
  os.add_file("file", 10);
  os.add_dir("plain");
  Catalogue cat;
  subdirectory_scan(os, cat);
  EXPECT_EQ(dirs(cat), std::vector<std::string>{"plain"});
  EXPECT_EQ(cat.UPDIRS, 0);
  EXPECT_EQ(os.console, "");
}

// jpg and image.png are left out while old.gifs, photo.jpg.bak and scan.JPEG are taken, so the
// match is a lower-cased substring starting with a dot. Attributes do not matter here: trip.jpg, a
// folder, and hidden.jpg are taken too.
TEST(PictureScan, TakesEveryNameWithJpOrGif) {
  FakePlatform os;
  for (const char* name : {"b.jpg", "a1.jpg", "a.jpg", "A.gif", "photo.jpg.bak", "scan.JPEG",
                           "old.gifs", "image.png", "jpg", "m_x.jpg"}) {
    os.add_file(name, 100);
  }
  os.add_dir("trip.jpg");
  os.add_file("hidden.jpg", 5, attr::kArchive | attr::kHidden | attr::kSystem);
  Catalogue cat;
  picture_scan(os, cat);
  EXPECT_EQ(pictures(cat),
            (std::vector<std::string>{"A.gif", "a.jpg", "a1.jpg", "b.jpg", "hidden.jpg", "m_x.jpg",
                                      "old.gifs", "photo.jpg.bak", "scan.JPEG", "trip.jpg"}));
  EXPECT_EQ(cat.UPFILE, 2);
  EXPECT_EQ(os.console, "A.gif\a\nscan.JPEG\a\n");
}

// The folder is stored as a picture with size 0.
TEST(PictureScan, AFolderNamedLikeAPictureIsInBothTables) {
  FakePlatform os;
  os.add_dir("trip.jpg");
  Catalogue cat;
  subdirectory_scan(os, cat);
  picture_scan(os, cat);
  EXPECT_EQ(dirs(cat), std::vector<std::string>{"trip.jpg"});
  EXPECT_EQ(pictures(cat), std::vector<std::string>{"trip.jpg"});
  EXPECT_EQ(cat.JPGS[1].STOR, 0);
}

// 3,000,000,000 - 2^32 = -1,294,967,296, and 2^32 + 7 keeps only 7; big.jpg orders before
// huge.jpg.
TEST(PictureScan, SizesAreTheLow32BitsSigned) {
  FakePlatform os;
  os.add_file("big.jpg", 3'000'000'000LL);
  os.add_file("huge.jpg", (1LL << 32) + 7);
  Catalogue cat;
  picture_scan(os, cat);
  EXPECT_EQ(cat.JPGS[1].STOR, -1'294'967'296);
  EXPECT_EQ(cat.JPGS[2].STOR, 7);
}

// The byte 0xC6 compares as unsigned, after every ASCII letter, and is not treated as a capital.
TEST(Scans, AccentedCapitalsDrawNoWarningAndHighBytesOrderLast) {
  FakePlatform os;
  os.add_file(
      "\xC6"
      "ble.jpg",
      1);  // Æble.jpg in ISO 8859-1
  os.add_file("zebra.jpg", 1);
  Catalogue cat;
  picture_scan(os, cat);
  EXPECT_EQ(pictures(cat), (std::vector<std::string>{"zebra.jpg",
                                                     "\xC6"
                                                     "ble.jpg"}));
  EXPECT_EQ(os.console, "");
}

// Only the console shows the escape byte as '?'; the table keeps the name's real bytes.
TEST(Scans, ControlBytesAreShownAsQuestionMarks) {
  FakePlatform os;
  os.add_file("Evil\x1b[2J.jpg", 1);
  Catalogue cat;
  picture_scan(os, cat);
  EXPECT_EQ(os.console, "Evil?[2J.jpg\a\n");
  EXPECT_EQ(pictures(cat), std::vector<std::string>{"Evil\x1b[2J.jpg"});
}

// Names arrive in descending order and the tables keep the smallest 254: D000 to D253 and p000 to
// p253. With 300, 46 are left out of each. Every D name warns, so UPDIRS would reach 300 but stops
// at 255.
TEST(Scans, At254EntriesTablesAreFullAndTheRestIsCounted) {
  for (int count : {254, 300}) {
    FakePlatform os;
    for (int i = count - 1; i >= 0; --i) {
      char name[16];
      std::snprintf(name, sizeof name, "D%03d", i);
      os.add_dir(name);
      std::snprintf(name, sizeof name, "p%03d.jpg", i);
      os.add_file(name, i);
    }
    Catalogue cat;
    subdirectory_scan(os, cat);
    picture_scan(os, cat);
    EXPECT_EQ(cat.DIRNUM, 255);
    EXPECT_EQ(cat.JPGNUM, 255);
    EXPECT_EQ(cat.DIRS[254].view(), "D253");
    EXPECT_EQ(cat.JPGS[254].NAVN.view(), "p253.jpg");
    EXPECT_EQ(cat.UPDIRS, count == 300 ? 255 : 254) << "the counter stops at 255";
    EXPECT_EQ(cat.UPFILE, 0);
    // The folder count line comes before the picture count line, at the end of the console.
    const std::string lines = count == 300 ? "Too many directories: 46 left out\a\n" : "";
    const std::string pictures_line = count == 300 ? "Too many pictures: 46 left out\a\n" : "";
    EXPECT_TRUE(os.console.ends_with(lines + pictures_line))
        << os.console.substr(os.console.size() - 80);
  }
}

TEST(Scans, EntriesThatCannotBeStoredOrTakenAreNotLookedAt) {
  // The same tables and console whether or not the listing tells which
  // entries cannot be plain folders; only the looks at entries differ.
  struct Run {
    std::vector<std::string> dirs, pictures, looks;
    std::string console;
  };
  Run runs[2];
  for (bool tells : {false, true}) {
    FakePlatform os;
    os.listing_tells_kinds = tells;
    os.add_dir("plain");
    os.add_dir("Readonly", 0x11);
    os.add_dir("link", 0x410);
    os.add_file("file", 1);
    // 300 pictures: the full table leaves 47 out; Q.jpg comes last and
    // orders first, so it is taken.
    for (int i = 0; i < 300; ++i) os.add_file("p" + std::to_string(1000 + i) + ".jpg", i);
    os.add_file("Q.jpg", 7);
    Catalogue cat;
    subdirectory_scan(os, cat);
    picture_scan(os, cat);
    // The bool indexes the array: the run without kinds is runs[0] and the run with them is
    // runs[1].
    runs[tells] = {dirs(cat), pictures(cat), os.ops_starting("describe "), os.console};
  }
  EXPECT_EQ(runs[0].dirs, runs[1].dirs);
  EXPECT_EQ(runs[0].pictures, runs[1].pictures);
  EXPECT_EQ(runs[0].console, runs[1].console);
  EXPECT_EQ(runs[1].dirs, std::vector<std::string>{"plain"});
  EXPECT_EQ(runs[1].pictures.front(), "Q.jpg");
  EXPECT_TRUE(runs[1].console.ends_with("Too many pictures: 47 left out\a\n"));
  // Without a word from the listing every name is looked at by the folder
  // scan; with it only the plain folder. The picture scan looks only at the
  // 254 pictures it stores.
  EXPECT_EQ(runs[0].looks.size(), 305u + 255u);
  EXPECT_EQ(runs[1].looks.size(), 1u + 255u);
  EXPECT_EQ(runs[1].looks.front(), "describe plain");
}

// Every listing fails with error 5, so both counters stay at 1, meaning empty tables, and nothing
// is printed.
TEST(Scans, AFolderThatCannotBeListedFindsNothing) {
  FakePlatform os;
  os.add_dir("sub");
  os.add_file("a.jpg", 1);
  os.fail_on("list", 5);
  Catalogue cat;
  subdirectory_scan(os, cat);
  picture_scan(os, cat);
  EXPECT_EQ(cat.DIRNUM, 1);
  EXPECT_EQ(cat.JPGNUM, 1);
  EXPECT_EQ(os.console, "");
}

}  // namespace
}  // namespace ombrelta
