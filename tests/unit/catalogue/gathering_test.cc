/*
 * Tests gather_links, which fills a catalogue's SORT table with links to pages and documents after
 * subdirectory_scan has listed the subfolders. Each test builds a FakePlatform with files and
 * folders and then checks the gathered names in their byte order. It also checks the warnings on
 * the console, the UPFILE count and the platform operations recorded in os.ops. Slot 0 of SORT is
 * not used, and FSORT stands one past the last entry.
 */
#include "catalogue/gathering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/scans.h"
#include "catalogue/type_search.h"
#include "fake/fake_platform.h"

namespace ombrelta {
namespace {

using testing::FakePlatform;
using Names = std::vector<std::string>;

// Reads slots 1 to FSORT-1; FSORT 1 gives an empty list.
Names links(const Catalogue& cat) {
  Names out;
  for (int i = 1; i < cat.FSORT; ++i) out.push_back(cat.SORT[i].NAVN.str());
  return out;
}

// The subdirectory scan, then the gathering, as the run does them.
Catalogue gather(FakePlatform& os) {
  Catalogue cat;
  subdirectory_scan(os, cat);
  // Clearing the scan's console and operations leaves only what the gathering printed and did to
  // be checked.
  os.console.clear();
  os.ops.clear();
  gather_links(os, cat);
  return cat;
}

// In the parent only pages are gathered, with "../" in front, and never the zdia pages. In the
// working folder, index.html, zdia0001.html and other.htm are left out, while notes.txt.html is
// gathered through its other type.
TEST(Gathering, ParentPagesButNeverTheWorkingFoldersOwnPages) {
  FakePlatform os;  // working folder /pics
  for (const char* p : {"/index.html", "/zdia0001.html", "/ZDIA0002.HTML", "/notes.doc"})
    os.add_file(p, 1);
  for (const char* p : {"index.html", "zdia0001.html", "other.htm", "notes.txt.html"})
    os.add_file(p, 1);
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat), (Names{"../index.html", "notes.txt.html"}));
  EXPECT_EQ(os.console, "");
}

// Only the file name decides the warning: Photos/page.htm draws none though its folder has a
// capital. "Photos" orders before "sub" because capitals come first in byte order.
TEST(Gathering, SubdirectoryPagesKeepTheirCaseAndWarnOnlyForTheName) {
  FakePlatform os;
  os.add_file("sub/PAGE.HTM", 1);
  os.add_file("Photos/page.htm", 1);
  os.add_dir("sub");
  os.add_dir("Photos");
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat), (Names{"Photos/page.htm", "sub/PAGE.HTM"}));
  EXPECT_EQ(os.console, "sub/PAGE.HTM\a\n");
  EXPECT_EQ(cat.UPFILE, 1);
}

// "doc", "readme", "notes-txt" and "sub/htm" are not gathered, so the dot is part of each type's
// substring; s.MPG matches once it is lower-cased and still orders before s.mp3.
TEST(Gathering, TypesAreSubstringsOfTheLowerCasedName) {
  FakePlatform os;
  os.add_dir("sub");
  for (const char* p : {"sub/a.html", "sub/notes.htm.bak", "sub/readme", "sub/htm"})
    os.add_file(p, 1);
  for (const char* p : {"s.mp3", "s.mp4", "s.MPG", "t.ppt", "t.pps", "w.docx", "x.xlsx", "p.pas",
                        "p.pp", "e.exe", "f.swf", "v.wmv", "readme", "notes-txt", "doc", "a.jpg"}) {
    os.add_file(p, 1);
  }
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat),
            (Names{"e.exe", "f.swf", "p.pas", "p.pp", "s.MPG", "s.mp3", "s.mp4", "sub/a.html",
                   "sub/notes.htm.bak", "t.pps", "t.ppt", "v.wmv", "w.docx", "x.xlsx"}));
}

// Names containing index.txt in any case are passed over, and so are the zdia names here, in the
// working folder and in subfolders; a passed-over name with capitals still draws no warning.
TEST(Gathering, IndexTxtAndZdiaNamesAreNeverGathered) {
  FakePlatform os;
  os.add_dir("sub");
  for (const char* p :
       {"index.txt", "INDEX.TXT", "myindex.txt", "index.txt.doc", "MyIndex.Txt.mp3", "zdia.doc",
        "Zdiagram.txt", "sub/zdiagram.htm", "sub/index.txt.htm", "keep.txt"}) {
    os.add_file(p, 1);
  }
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat), Names{"keep.txt"});
  EXPECT_EQ(os.console, "") << "passed-over names draw no warning";
}

// Folders whose attributes are not plain are gathered like files, and so are hidden, system and
// reparse-point files; only plain.doc is passed over.
TEST(Gathering, OnlyAPlainFolderIsPassedOverByItsAttributes) {
  FakePlatform os;
  os.add_dir("ro.doc", attr::kDirectory | attr::kReadOnly);
  os.add_dir("arch.doc", attr::kDirectory | attr::kArchive);
  os.add_dir("plain.doc");
  os.add_file("hidden.doc", 1, attr::kArchive | attr::kHidden);
  os.add_file("system.doc", 1, attr::kSystem);
  os.add_file("link.doc", 0, attr::kReparsePoint);
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat), (Names{"arch.doc", "hidden.doc", "link.doc", "ro.doc", "system.doc"}));
}

// describe is called only for b.doc; a.jpg matches no type, and index.txt and the zdia name are
// passed over by name.
TEST(Gathering, OnlyNamesThatPassTheNameTestsAreLookedAt) {
  FakePlatform os;
  for (const char* p : {"a.jpg", "b.doc", "index.txt", "zdia0001.html"}) os.add_file(p, 1);
  gather(os);
  EXPECT_EQ(os.ops_starting("describe"), Names{"describe b.doc"});
}

// With the listing telling kinds, b.doc and the reparse point are taken without a describe call;
// only plain.doc, which may be a plain folder, is described and then passed over.
TEST(Gathering, OnlyWhatMayBeAPlainFolderIsLookedAtWhenTheListingTells) {
  FakePlatform os;
  os.listing_tells_kinds = true;
  os.add_file("b.doc", 1);
  os.add_file("link.doc", 0, attr::kReparsePoint);
  os.add_dir("plain.doc");
  os.add_dir("ro.doc", attr::kDirectory | attr::kReadOnly);
  const Catalogue cat = gather(os);
  EXPECT_EQ(os.ops_starting("describe"), Names{"describe plain.doc"});
  EXPECT_EQ(links(cat), (Names{"b.doc", "link.doc", "ro.doc"}));
}

// a.doc.txt matches two types, so it is stored twice; B.Doc.Txt is stored and warned twice, and
// UPFILE counts both warnings.
TEST(Gathering, ANameOfTwoTypesStandsTwiceAndWarnsTwice) {
  FakePlatform os;
  os.add_file("a.doc.txt", 1);
  os.add_file("B.Doc.Txt", 1);
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat), (Names{"B.Doc.Txt", "B.Doc.Txt", "a.doc.txt", "a.doc.txt"}));
  EXPECT_EQ(os.console, "B.Doc.Txt\a\nB.Doc.Txt\a\n");
  EXPECT_EQ(cat.UPFILE, 2);
  for (int i = 0; i <= ARRAYMAX; ++i) EXPECT_EQ(cat.SORT[i].STOR, 0);
}

// The stored entries form one byte order across parent, working folder and subfolders. The
// warnings follow the order of the searches instead: parent, then working folder in listing order,
// then subfolders.
TEST(Gathering, OneOrderAcrossCallsAndWarningsInCallOrder) {
  FakePlatform os;
  os.add_dir("sub");
  os.add_dir("Photos");
  for (const char* p : {"sub/p.htm", "Photos/p.htm", "sub.doc", "b.txt", "a.doc", "/index.html",
                        "/Up.htm", "Sub.Doc", "Photos/Q.htm", "B.TXT"}) {
    os.add_file(p, 1);
  }
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat),
            (Names{"../Up.htm", "../index.html", "B.TXT", "Photos/Q.htm", "Photos/p.htm", "Sub.Doc",
                   "a.doc", "b.txt", "sub.doc", "sub/p.htm"}));
  EXPECT_EQ(os.console, "../Up.htm\a\nSub.Doc\a\nB.TXT\a\nPhotos/Q.htm\a\n");
}

TEST(Gathering, ClearsTheVariantListFirst) {
  FakePlatform os;
  os.add_file("a.doc", 1);
  Catalogue cat;
  // Every slot gets a stale entry with size 7, so anything not reset would show.
  for (int i = 0; i <= ARRAYMAX; ++i) cat.SORT[i] = BILLEDE{7, "zz.jpg"};
  cat.FSORT = 5;
  gather_links(os, cat);
  EXPECT_EQ(links(cat), Names{"a.doc"});
  for (int i = 2; i <= ARRAYMAX; ++i) EXPECT_TRUE(cat.SORT[i].NAVN.empty()) << i;
  EXPECT_EQ(cat.SORT[1].STOR, 0);
}

// At "/" only the working folder is listed; from /pics the parent is listed first.
TEST(Gathering, TheRootFolderHasNoParentToSearch) {
  for (const char* folder : {"/", "/pics"}) {
    FakePlatform os(folder);
    os.add_file("/pics/a.htm", 1);
    gather(os);
    EXPECT_EQ(os.ops_starting("list ../").size(), std::string(folder) == "/" ? 0u : 1u) << folder;
    EXPECT_EQ(os.ops_starting("list ").front(), std::string(folder) == "/" ? "list " : "list ../")
        << folder;
  }
}

// Listing sub/ fails with error 5; gathering goes on without its entries and throws nothing.
TEST(Gathering, AFolderThatCannotBeListedAddsNothing) {
  FakePlatform os;
  os.add_dir("sub");
  os.add_file("sub/p.htm", 1);
  os.add_file("a.doc", 1);
  os.fail_on("list sub/", 5);
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat), Names{"a.doc"});
}

// 200 d's and a slash make 201 bytes, so the kept name ends exactly at byte 255 and X is byte 256.
// The second path is cut to its Q.htm prefix on the console, yet both paths are stored whole.
TEST(Gathering, PathsAreStoredWholeWhileTheWarningLineIsCutAt255Bytes) {
  FakePlatform os;
  const std::string dir(200, 'd');
  os.add_dir(dir);
  const std::string kept = std::string(50, 'p') + ".htm";  // 201 + 54 = 255 bytes
  // The capital X lies past the cut: no warning. The Q lies within it.
  os.add_file(dir + "/" + kept + "X", 1);
  os.add_file(dir + "/" + std::string(49, 'p') + "Q.htm.bak", 1);
  const Catalogue cat = gather(os);
  EXPECT_EQ(links(cat),
            (Names{dir + "/" + std::string(49, 'p') + "Q.htm.bak", dir + "/" + kept + "X"}));
  EXPECT_EQ(os.console, dir + "/" + std::string(49, 'p') + "Q.htm\a\n");
}

// With "/p.htm" added, the paths under the 252- and 255-byte folders exceed 255 bytes and are
// still gathered.
TEST(Gathering, SubdirectoriesOfEveryNameLengthAreSearched) {
  FakePlatform os;
  Names want;
  for (std::size_t length : {240u, 252u, 255u}) {
    const std::string dir(length, static_cast<char>('a' + length % 26));
    os.add_dir(dir);
    os.add_file(dir + "/p.htm", 1);
    want.push_back(dir + "/p.htm");
  }
  const Catalogue cat = gather(os);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(links(cat), want);
}

// 200 + 100 + 1 = 301 entries leave 301 - 254 = 47 out. In byte order the d names fill slots 1 to
// 200, sub/P.htm takes 201, and t1000 to t1052 fill 202 to 254. The count line comes after the
// last search's warning.
TEST(Gathering, Over254EntriesAreCountedInOneLineAfterAllSearches) {
  FakePlatform os;
  os.add_dir("sub");
  for (int i = 0; i < 200; ++i) os.add_file("d" + std::to_string(1000 + i) + ".doc", 1);
  for (int i = 0; i < 100; ++i) os.add_file("t" + std::to_string(1000 + i) + ".txt", 1);
  os.add_file("sub/P.htm", 1);
  const Catalogue cat = gather(os);
  EXPECT_EQ(cat.FSORT, 255);
  EXPECT_EQ(cat.SORT[1].NAVN.view(), "d1000.doc");
  EXPECT_EQ(cat.SORT[254].NAVN.view(), "t1052.txt") << "sub/P.htm orders among them";
  EXPECT_EQ(os.console, "sub/P.htm\a\nToo many links and documents: 47 left out\a\n");
  EXPECT_EQ(cat.UPFILE, 1) << "a left-out entry still draws its warning";
}

}  // namespace
}  // namespace ombrelta
