/*
 * Tests variant_search, which gathers a catalogue picture and its same-named copies in the DIRS
 * subdirectories into SORT, ordered by 32-bit size. Each test builds a FakePlatform of files and
 * folders and a Catalogue holding one picture and its DIRS through one_picture. It runs the search
 * and reads the outcome back through variants and the fake's record of operations. The cases cover
 * the ordering, the renaming of "m_" copies before the lookups, fatal rename collisions, paths
 * longer than 255 bytes, and the cap of 254 list entries.
 */
#include "catalogue/variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fake/fake_platform.h"
#include "platform/file_error.h"

namespace ombrelta {
namespace {

using testing::FakePlatform;
using Variants = std::vector<std::pair<std::string, std::int32_t>>;

// A catalogue of one picture and the given subdirectories, in DIRS order
// (the tables are filled as the scans would leave them).
Catalogue one_picture(const std::string& picture, std::int32_t size,
                      const std::vector<std::string>& dirs) {
  Catalogue cat;
  // The picture goes in slot 1 of JPGS and JPGNUM is set one past it, the same one-past-the-end
  // convention FSORT follows for SORT.
  cat.JPGS[1] = BILLEDE{size, PathText(picture)};
  cat.JPGNUM = 2;
  // DIRNUM advances once per name, so DIRS fills in the order given.
  for (const std::string& d : dirs) cat.DIRS[cat.DIRNUM++] = NameText(d);
  return cat;
}

Variants variants(const Catalogue& cat) {
  Variants out;
  // Slot 0 of SORT is never read; entries run from 1 up to, but not including, FSORT.
  for (int i = 1; i < cat.FSORT; ++i) out.emplace_back(cat.SORT[i].NAVN.str(), cat.SORT[i].STOR);
  return out;
}

// Every slot from FSORT on is cleared.
void expect_rest_cleared(const Catalogue& cat) {
  // Inclusive bound: the check reaches slot ARRAYMAX itself, so a leftover in the very last slot
  // would also fail.
  for (int i = cat.FSORT; i <= ARRAYMAX; ++i) {
    EXPECT_TRUE(cat.SORT[i].NAVN.empty()) << i;
    EXPECT_EQ(cat.SORT[i].STOR, 0) << i;
  }
}

TEST(VariantSearch, WithoutSubdirectoriesTheFileSystemIsNotAsked) {
  FakePlatform os;
  os.add_file("a.jpg", 2048);
  Catalogue cat = one_picture("a.jpg", 2048, {});
  // The stale slot and the stale FLERE must both be reset; FLERE ends false because only the
  // picture itself is found.
  cat.SORT[3] = BILLEDE{7, "left/over.jpg"};  // from an earlier picture
  cat.FLERE = true;
  variant_search(os, cat, 1);
  // With an empty DIRS not even a lookup is made.
  EXPECT_TRUE(os.ops.empty());
  EXPECT_EQ(variants(cat), (Variants{{"a.jpg", 2048}}));
  EXPECT_EQ(cat.FSORT, 2);
  EXPECT_FALSE(cat.FLERE);
  expect_rest_cleared(cat);
}

TEST(VariantSearch, OrdersThePictureAndItsCopiesBySize) {
  struct Case {
    const char* what;
    std::int32_t picture;                                     // size of a.jpg
    std::vector<std::pair<std::string, std::int64_t>> files;  // subdirectory files
    Variants want;
  };
  // Sizes are given in 64 bits but kept in 32, so 3,000,000,000 minus 2^32 is -1,294,967,296, and
  // that copy sorts before every positive size. Entries of equal size keep their arrival order:
  // the picture first, then the copies in DIRS order. Here DIRS order is alphabetical because of
  // the sort below, so x comes before y.
  const std::vector<Case> cases{
      {"small, medium, picture",
       200'000,
       {{"medium/a.jpg", 50'000}, {"small/a.jpg", 10'000}},
       {{"small/a.jpg", 10'000}, {"medium/a.jpg", 50'000}, {"a.jpg", 200'000}}},
      {"one larger copy", 100, {{"big/a.jpg", 500}}, {{"a.jpg", 100}, {"big/a.jpg", 500}}},
      {"equal sizes keep the order of DIRS, the picture first",
       100,
       {{"z/a.jpg", 100}, {"y/a.jpg", 50}, {"x/a.jpg", 50}},
       {{"x/a.jpg", 50}, {"y/a.jpg", 50}, {"a.jpg", 100}, {"z/a.jpg", 100}}},
      {"3,000,000,000 bytes is negative and orders first",
       100,
       {{"small/a.jpg", 10}, {"huge/a.jpg", 3'000'000'000LL}},
       {{"huge/a.jpg", -1'294'967'296}, {"small/a.jpg", 10}, {"a.jpg", 100}}},
      {"a copy keeps its listed letters",
       100,
       {{"Thumbs/A.JPG", 20}},
       {{"Thumbs/A.JPG", 20}, {"a.jpg", 100}}},
      {"files of other names are no copies",
       100,
       {{"t/b.jpg", 1}, {"t/a.jpg.bak", 1}, {"t/aa.jpg", 1}},
       {{"a.jpg", 100}}},
  };
  for (const Case& c : cases) {
    FakePlatform os;
    std::vector<std::string> dirs;
    for (const auto& [path, size] : c.files) {
      // The folder is the text before the first '/', and it is created only once however many
      // files it holds.
      const std::string dir = path.substr(0, path.find('/'));
      if (!os.exists(dir)) os.add_dir(dir);
      dirs.push_back(dir);
      os.add_file(path, size);
    }
    // Sorted and unique, so DIRS lists each folder once in alphabetical order; the expected order
    // of equal sizes depends on this.
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    Catalogue cat = one_picture("a.jpg", c.picture, dirs);
    variant_search(os, cat, 1);
    EXPECT_EQ(variants(cat), c.want) << c.what;
    // FLERE is true exactly when at least one copy joined the picture.
    EXPECT_EQ(cat.FLERE, c.want.size() > 1) << c.what;
    expect_rest_cleared(cat);
    // Copies are found by name lookups, never by listing a folder.
    EXPECT_TRUE(os.ops_starting("list").empty()) << c.what;
  }
}

TEST(VariantSearch, ACopyMayBeAnyEntryAndAMissingFolderFindsNothing) {
  FakePlatform os;
  os.add_dir("thumbs");
  // A folder named like the picture counts as a copy of size 0, so it sorts before the 9-byte
  // picture.
  os.add_dir("thumbs/a.jpg");
  Catalogue cat = one_picture("a.jpg", 9, {"gone", "thumbs"});
  variant_search(os, cat, 1);
  EXPECT_EQ(variants(cat), (Variants{{"thumbs/a.jpg", 0}, {"a.jpg", 9}}));
  // "gone" is in DIRS but not on the disk; it gives neither an entry nor a console message.
  EXPECT_EQ(os.console, "");
}

TEST(VariantSearch, RenamesMarkedCopiesToThePicturesLettersBeforeAnyLookup) {
  FakePlatform os;
  os.add_dir("a");
  os.add_file("a/m_beach.jpg", 30);
  os.add_dir("b");
  os.add_dir("thumbs");
  os.add_file("thumbs/M_BEACH.JPG", 10);
  Catalogue cat = one_picture("Beach.jpg", 100, {"a", "b", "thumbs"});
  variant_search(os, cat, 1);
  // Each folder is first asked for "m_" plus the picture's name. The fake matches
  // case-insensitively, so "M_BEACH.JPG" answers and is renamed to exactly the picture's letters.
  // Only after every folder has had that pass does a second pass look up the plain name in each.
  EXPECT_EQ(os.ops, (std::vector<std::string>{
                        "lookup a/m_Beach.jpg",
                        "rename a/m_beach.jpg -> a/Beach.jpg",
                        "lookup b/m_Beach.jpg",
                        "lookup thumbs/m_Beach.jpg",
                        "rename thumbs/M_BEACH.JPG -> thumbs/Beach.jpg",
                        "lookup a/Beach.jpg",
                        "lookup b/Beach.jpg",
                        "lookup thumbs/Beach.jpg",
                    }));
  // The old upper-case name is gone from the folder rather than kept beside the new one.
  EXPECT_EQ(os.names("thumbs"), std::vector<std::string>{"Beach.jpg"});
  EXPECT_EQ(variants(cat),
            (Variants{{"thumbs/Beach.jpg", 10}, {"a/Beach.jpg", 30}, {"Beach.jpg", 100}}));
}

TEST(VariantSearch, ARenameOntoATakenNameIsFatalAndEarlierRenamesStay) {
  FakePlatform os;
  os.add_dir("early");
  os.add_file("early/m_a.jpg", 1);
  os.add_dir("sub");
  os.add_file("sub/m_a.jpg", 2);
  // A.JPG already answers to the name a.jpg under the case-insensitive match, so renaming m_a.jpg
  // onto it collides.
  os.add_file("sub/A.JPG", 3);
  Catalogue cat = one_picture("a.jpg", 100, {"early", "sub"});
  try {
    variant_search(os, cat, 1);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number, 5);
  }
  // The rename done in "early" before the failure is not undone.
  EXPECT_EQ(os.names("early"), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(os.names("sub"), (std::vector<std::string>{"m_a.jpg", "A.JPG"}));
  EXPECT_EQ(os.find("sub/m_a.jpg")->size, 2);
  EXPECT_EQ(os.find("sub/A.JPG")->size, 3);
  // The error ends the search at once, before the second pass of plain lookups.
  EXPECT_TRUE(os.ops_starting("lookup sub/a.jpg").empty()) << "no lookup after the failure";
}

TEST(VariantSearch, LongNamesAreLookedUpUncutSoNoOtherFileIsRenamed) {
  FakePlatform os;
  const std::string name = std::string(246, 'p') + "long.jpg";  // 250 bytes
  os.add_dir("thumbs");
  // What "thumbs/m_" + name would read if cut at 255 bytes.
  const std::string cut = std::string("thumbs/m_" + name).substr(0, 255);
  // "thumbs/m_" plus the name is 9 + 250 = 259 bytes. This file matches only the first 255 of
  // them, so a lookup that cut the path would find and rename it.
  os.add_file(cut, 1);
  Catalogue cat = one_picture(name, 100, {"thumbs"});
  variant_search(os, cat, 1);
  EXPECT_EQ(os.ops_starting("lookup thumbs/m_"),
            std::vector<std::string>{"lookup thumbs/m_" + name});
  EXPECT_TRUE(os.ops_starting("rename").empty());
  // The look-alike file is left in place.
  EXPECT_TRUE(os.exists(cut));
  EXPECT_EQ(variants(cat), (Variants{{name, 100}}));
}

TEST(VariantSearch, CopyPathsPast255BytesAreStoredWhole) {
  FakePlatform os;
  const std::string name = std::string(246, 'L') + ".jpg";  // 250 bytes
  const std::string dir = std::string(10, 't');
  os.add_dir(dir);
  os.add_file(dir + "/" + name, 10);
  os.add_dir("thumbs");
  os.add_file("thumbs/m_" + name, 5);
  Catalogue cat = one_picture(name, 100, {dir, "thumbs"});
  variant_search(os, cat, 1);
  // The copy path in the 10-byte folder is 10 + 1 + 250 = 261 bytes and the thumbs path 7 + 250 =
  // 257; both are kept in full in SORT.
  EXPECT_EQ(variants(cat), (Variants{{"thumbs/" + name, 5}, {dir + "/" + name, 10}, {name, 100}}));
}

TEST(VariantSearch, AFullListKeepsThe254SmallestFiles) {
  struct Case {
    const char* picture;
    std::int32_t size;
    bool picture_kept;
    const char* line;
  };
  // 254 copies plus the picture make 255 candidates for the 254 slots 1 through 254, so the
  // largest is dropped and reported on the console with a bell. In the first case the 5-byte
  // picture is smallest, 1253 is dropped and 1252 is last. In the second the 9999-byte picture is
  // largest and is itself dropped, leaving 1253 last. The non-printing byte in the second name
  // shows as '?' in the message.
  for (const Case& c :
       {Case{"a.jpg", 5, true, "Too many copies of a.jpg: 1 left out\a\n"},
        Case{"P\x1b.jpg", 9999, false, "Too many copies of P?.jpg: 1 left out\a\n"}}) {
    FakePlatform os;
    std::vector<std::string> dirs;
    // 254 copies arriving largest first: sizes 1253 down to 1000.
    for (int i = 0; i < 254; ++i) {
      char dir[8];
      // Names d000 to d253 take four characters, which fit the 8-byte buffer with the terminating
      // NUL.
      std::snprintf(dir, sizeof dir, "d%03d", i);
      dirs.emplace_back(dir);
      os.add_dir(dir);
      os.add_file(std::string(dir) + "/" + c.picture, 1253 - i);
    }
    Catalogue cat = one_picture(c.picture, c.size, dirs);
    variant_search(os, cat, 1);
    const Variants got = variants(cat);
    ASSERT_EQ(got.size(), 254u) << c.picture;
    EXPECT_EQ(cat.FSORT, 255);
    EXPECT_TRUE(cat.FLERE);
    // Slot 255, just past the full list, stays empty.
    EXPECT_TRUE(cat.SORT[255].NAVN.empty());
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; }));
    const bool kept =
        std::find(got.begin(), got.end(), std::pair{std::string(c.picture), c.size}) != got.end();
    EXPECT_EQ(kept, c.picture_kept) << c.picture;
    // The largest file is the one left out.
    EXPECT_EQ(got.back().second, c.picture_kept ? 1252 : 1253);
    EXPECT_EQ(os.console, c.line);
  }
}

}  // namespace
}  // namespace ombrelta
