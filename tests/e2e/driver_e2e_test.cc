// The program's start and end as a user sees them: console bytes, exit
// status and what is left in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

// The help text is compared byte for byte after the banner, blank lines and the final newline
// included, so any change to its wording breaks these tests.
const std::string kHelp =
    "\n"
    "Ombrelta is the successor to Fotoliste, rewritten for the Tessera compiler suite\n"
    "(www.tessera.example) and can be built for either Windows 95 or Linux.\n"
    "\n"
    "Ombrelta will start from the current directory and search for any jpg or gif.\n"
    "If found, it will then search any subdirectories one level deep for thumbnails\n"
    "with matching filenames and create or overwrite the file index.html from this.\n"
    "Thumbnail files are not created by Ombrelta, but should be created elsewhere.\n"
    "\n"
    "Ombrelta will also search subdirectories and the parent directory, but not\n"
    "the current directory, for any *.htm or *.html-files and make links to them.\n"
    "\n"
    "Ombrelta will search for a file named index.txt in the current directory.\n"
    "The first line of text is made into the title and header of the index.html\n"
    "file and any following lines will be added into the document as plain text.\n"
    "\n"
    "Version 1.2 ombrelta will add the system date and time.\n"
    "\n"
    "Version 1.4 ombrelta will also scan for *.doc, *.xls and *.mp* files in\n"
    "the current directory.\n"
    "\n"
    "Version 1.5 minor bugfix when processing files both with and without thumbnails\n"
    "\n"
    "Version 1.6 ombrelta will also scan for *.txt, *.pp and *.pas files in\n"
    "the current directory.\n"
    "\n"
    "Version 2.0 moved to Tessera 2.0, fixed some faults and added time and size to files.\n"
    "\n"
    "Case is significant under Linux. Ombrelta will not convert any filenames but\n"
    "prints a warning if any uppercase file- or directory names are encountered.\n"
    "Filenames can be changed into lower case with Smaabogstav, a separate tool by the author.\n"
    "\n"
    "The programme will not accept any parameters except -? printing this help.\n"
    "\n"
    "Known bugs: Ombrelta can't handle more than 255 files or 255 directories.\n"
    "\n"
    "\n"
    "\n"
    "Comments and suggestions are welcome at:          www.ombrelta.example\n";

// Every run in a folder without "index.txt" says so, after the subdirectory scan.
const std::string kNoIndexText = "File index.txt not found\a\n";

// Every spelling of a help request, including a path ending in a question mark, prints the banner
// and help and exits with status 1. No index page is written, and the second argument is ignored.
TEST(DriverE2e, HelpRequestsPrint39LinesAndTouchNothing) {
  for (const char* arg : {"-?", "/?", "C:\\pics\\?", "?"}) {
    TempDir dir;
    write_file(dir / "a.jpg", "jpeg");
    const RunResult r = run_ombrelta(dir.path(), {arg, "ignored"});
    EXPECT_EQ(r.out, kBanner + kHelp) << arg;
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_FALSE(exists(dir / "index.html")) << arg;
  }
}

// Makes `files` below `root`: a name ending in "/" is a folder, any other a
// file of the given bytes.
void make_files(const std::string& root, const Files& files) {
  for (const auto& [name, bytes] : files) {
    // The Files value maps names to bytes, and a trailing slash marks a folder, as in "thumbs/".
    if (name.ends_with('/')) {
      make_dir(root + "/" + name);
    } else {
      write_file(root + "/" + name, bytes);
    }
  }
}

TEST(DriverE2e, ArgumentsChooseTheFolder) {
  struct Case {
    const char* name;
    Files folder;
    std::vector<std::string> args;
    std::string input;
    std::string out;  // after the banner
    int status;
    std::vector<std::string> made;      // index pages written
    std::vector<std::string> not_made;  // index pages not written
  };
  // Only an argument holding a backslash changes the folder, and the part before the last
  // backslash names it. So "photos\\summer\\beach.jpg" names photos/summer, "photos\\" names
  // photos, and "\\beach.jpg" names an empty part, which leaves the run in the current folder. A
  // missing folder ends the run with status 3 and no page.
  const std::vector<Case> cases{
      {"no argument: the current folder, without waiting",
       {{"a.jpg", "jpeg"}, {"thumbs/", ""}},
       {},
       "never read\n",
       kNoIndexText,
       0,
       {"index.html"},
       {}},
      // "Directory changed to : " shows the folder part of the argument.
      {"a picture in a folder",
       {{"photos/summer/", ""}},
       {"photos\\summer\\beach.jpg"},
       "",
       "Directory changed to : photos\\summer\n" + kNoIndexText,
       0,
       {"photos/summer/index.html"},
       {}},
      {"a folder",
       {{"photos/summer/", ""}},
       {"photos\\"},
       "",
       "Directory changed to : photos\n" + kNoIndexText,
       0,
       {"photos/index.html"},
       {}},
      {"a picture at the root of the folder",
       {{"photos/summer/", ""}},
       {"\\beach.jpg"},
       "",
       "Directory changed to : \n" + kNoIndexText,
       0,
       {"index.html"},
       {}},
      {"an argument without backslash is ignored",
       {{"photos/", ""}},
       {"photos/beach.jpg"},
       "",
       kNoIndexText,
       0,
       {"index.html"},
       {"photos/index.html"}},
      {"a missing folder is runtime error 3",
       {},
       {"missing\\beach.jpg"},
       "",
       "Runtime error 3 (path not found: missing)\n",
       3,
       {},
       {"index.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_files(dir.path(), c.folder);
    // The input string is fed to standard input; the first case passes text the run must leave
    // unread.
    const RunResult r = run_ombrelta(dir.path(), c.args, c.input);
    EXPECT_EQ(r.out, kBanner + c.out);
    EXPECT_EQ(r.status, c.status);
    // Page paths are relative to the TempDir, so "photos/summer/index.html" checks the folder the
    // argument chose.
    for (const std::string& page : c.made) EXPECT_TRUE(exists(dir / page)) << page;
    for (const std::string& page : c.not_made) EXPECT_FALSE(exists(dir / page)) << page;
  }
}

// Every file below `root` with its bytes, to tell that a run changed nothing.
std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> files;
  // Folders get a fixed marker, so an added or removed empty folder also shows up as a difference.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    files[e.path().string()] =
        e.is_regular_file() ? testing::read_file(e.path().string()) : "(folder)";
  }
  return files;
}

TEST(DriverE2e, LongArgumentsAreNeverCut) {
  const std::string a200(200, 'a'), b100(100, 'b'), x300(300, 'x');
  struct Case {
    std::string arg;
    int status;
    std::string out;  // after the banner
  };
  // Arguments longer than 255 bytes are checked whole. A folder part over the limit ends with
  // status 206 and prints the full name, and a long help request still prints the help.
  const std::vector<Case> cases{
      // Cut at 255 bytes, these named the folder photos\aaa... and the current
      // folder: each was indexed and its m_ copy renamed.
      {"photos\\" + a200 + "\\" + b100 + "\\", 206,
       "Runtime error 206 (name too long: photos\\" + a200 + "\\" + b100 + ")\n"},
      {x300 + "\\beach.jpg", 206, "Runtime error 206 (name too long: " + x300 + ")\n"},
      {x300 + "\\?", 1, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Both the root and the long folder hold an index page, a picture and a copy in thumbs, so a
    // run that reached either one would change the tree.
    for (const std::string& folder : {dir.path(), dir / ("photos/" + a200)}) {
      write_file(folder + "/index.html", "made by hand");
      write_file(folder + "/old.jpg", "picture");
      write_file(folder + "/thumbs/m_old.jpg", "copy");
    }
    make_dir(dir / ("photos/" + a200 + "/" + b100));
    const auto before = tree_of(dir.path());
    const RunResult r = run_ombrelta(dir.path(), {c.arg});
    EXPECT_EQ(r.status, c.status) << c.arg.size();
    if (c.status == 1) {
      EXPECT_EQ(r.out, kBanner + kHelp);
    } else {
      EXPECT_EQ(r.out, kBanner + c.out);
    }
    // The tree must be unchanged in every case, the help request included.
    EXPECT_EQ(tree_of(dir.path()), before) << c.arg.size();
  }
}

// A folder of one upper-case picture whose index page cannot be created.
TEST(DriverE2e, BlockedIndexPageIsUnableToCreate) {
  // Either a read-only file or a folder named index.html blocks the page. The failure message
  // comes before any warning about Upper.jpg, and the run exits with status 1.
  for (const bool read_only_file : {true, false}) {
    SCOPED_TRACE(read_only_file ? "a read-only index page" : "a folder named index.html");
    TempDir dir;
    if (read_only_file) {
      write_file(dir / "index.html", "keep me");
      chmod((dir / "index.html").c_str(), 0444);
    } else {
      make_dir(dir / "index.html");
    }
    write_file(dir / "Upper.jpg", "jpeg");
    const RunResult r = run_ombrelta(dir.path());
    // With no case warning in the output, the page is attempted before the case scan prints
    // anything.
    EXPECT_EQ(r.out, kBanner + std::string("Unable to create index.html\a\n"))
        << "no case warnings yet";
    EXPECT_EQ(r.status, 1);
    if (read_only_file) {
      EXPECT_EQ(read_file(dir / "index.html"), "keep me");
    }
  }
}

TEST(DriverE2e, SummaryCountsAndWaitsForEnter) {
  struct Case {
    const char* name;
    Files work;
    std::string out;  // after the banner
  };
  // Each upper-case name is printed with a bell before the upcase count and the totals line. In
  // the first case Sub and thumbs make 2 folders; in the second, one and two do.
  const std::vector<Case> cases{
      {"case warnings",
       {{"index.txt", ""},
        {"a.jpg", "jpeg"},
        {"b.jpg", "jpeg"},
        {"Summer.jpg", "jpeg"},
        {"Sub/", ""},
        {"thumbs/", ""}},
       "Sub\a\nSummer.jpg\a\n"
       "1 files and 1 directories upcase\a\n"
       "3 files and 2 directories plus 0 other documents found\n\n"},
      {"pictures, subdirectories and table rows",
       {{"index.txt", ""},
        {"a.jpg", "jpeg"},
        {"b.jpg", "jpeg"},
        {"Summer.jpg", "jpeg"},
        {"report.doc", "text"},
        {"notes.txt", "text"},
        {"one/page.htm", "text"},
        {"two/page.html", "text"}},
       "Summer.jpg\a\n"
       "1 files and 0 directories upcase\a\n"
       "3 files and 2 directories plus 4 other documents found\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A folder of its own: the parent's pages are listed too.
    const std::string work = dir / "work";
    make_files(work, c.work);
    // One newline answers the wait for Enter that ends the run, after the summary.
    const RunResult r = run_ombrelta(work, {}, "\n");
    EXPECT_EQ(r.out, kBanner + c.out);
    EXPECT_EQ(r.status, 0);
  }
}

TEST(DriverE2e, ControlBytesInTheFolderLineAreShownAsQuestionMarks) {
  // Skipped when under_wine is true, because the folder change fails there with error 123.
  if (under_wine())
    GTEST_SKIP() << "Windows names hold no control bytes: the folder change fails (error 123)";
  TempDir dir;
  make_dir(dir / "a\x1b[31m");
  const RunResult r = run_ombrelta(dir.path(), {"a\x1b[31m\\"});
  // The escape byte 0x1b is printed as "?", so a folder name cannot send control sequences to the
  // console, while the printable characters after it stay.
  EXPECT_EQ(r.out, kBanner + std::string("Directory changed to : a?[31m\n") + kNoIndexText);
}

TEST(DriverE2e, UnwritableStandardOutputEndsTheRunWithItsNumber) {
  TempDir dir;
  // Standard output is /dev/full, where every write fails for lack of space, and the run must end
  // with status 112.
  EXPECT_EQ(run_ombrelta_to(dir.path(), "/dev/full"), 112);
}

}  // namespace
}  // namespace ombrelta::e2e
