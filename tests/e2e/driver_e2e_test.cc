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

TEST(DriverE2e, NoArgumentWorksInTheCurrentFolderWithoutWaiting) {
  TempDir dir;
  write_file(dir / "a.jpg", "jpeg");
  make_dir(dir / "thumbs");
  const RunResult r = run_ombrelta(dir.path(), {}, "never read\n");
  EXPECT_EQ(r.out, kBanner + kNoIndexText);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(exists(dir / "index.html"));
}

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

TEST(DriverE2e, PathArgumentsChangeToTheFolderPart) {
  struct Case {
    const char* arg;
    const char* line;        // after "Directory changed to : "
    const char* index_page;  // where the index page is written
  };
  for (const Case& c :
       {Case{"photos\\summer\\beach.jpg", "photos\\summer", "photos/summer/index.html"},
        Case{"photos\\", "photos", "photos/index.html"}, Case{"\\beach.jpg", "", "index.html"}}) {
    TempDir dir;
    make_dir(dir / "photos/summer");
    const RunResult r = run_ombrelta(dir.path(), {c.arg});
    EXPECT_EQ(r.out,
              kBanner + std::string("Directory changed to : ") + c.line + "\n" + kNoIndexText)
        << c.arg;
    EXPECT_EQ(r.status, 0) << c.arg;
    EXPECT_TRUE(exists(dir / c.index_page)) << c.arg;
  }
}

// Every file below `root` with its bytes, to tell that a run changed nothing.
std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> files;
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
    EXPECT_EQ(tree_of(dir.path()), before) << c.arg.size();
  }
}

TEST(DriverE2e, ArgumentsWithoutBackslashAreIgnored) {
  TempDir dir;
  make_dir(dir / "photos");
  const RunResult r = run_ombrelta(dir.path(), {"photos/beach.jpg"});
  EXPECT_EQ(r.out, kBanner + kNoIndexText);
  EXPECT_TRUE(exists(dir / "index.html"));
  EXPECT_FALSE(exists(dir / "photos/index.html"));
}

TEST(DriverE2e, MissingFolderIsRuntimeError3) {
  TempDir dir;
  const RunResult r = run_ombrelta(dir.path(), {"missing\\beach.jpg"});
  EXPECT_EQ(r.out, kBanner + std::string("Runtime error 3 (path not found: missing)\n"));
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(exists(dir / "index.html"));
}

// A folder of one upper-case picture whose index page cannot be created.
void run_with_blocked_index_page(const TempDir& dir) {
  write_file(dir / "Upper.jpg", "jpeg");
  const RunResult r = run_ombrelta(dir.path());
  EXPECT_EQ(r.out, kBanner + std::string("Unable to create index.html\a\n"))
      << "no case warnings yet";
  EXPECT_EQ(r.status, 1);
}

TEST(DriverE2e, ReadOnlyIndexPageIsUnableToCreate) {
  TempDir dir;
  write_file(dir / "index.html", "keep me");
  chmod((dir / "index.html").c_str(), 0444);
  run_with_blocked_index_page(dir);
  EXPECT_EQ(read_file(dir / "index.html"), "keep me");
}

TEST(DriverE2e, FolderIndexPageIsUnableToCreate) {
  TempDir dir;
  make_dir(dir / "index.html");
  run_with_blocked_index_page(dir);
}

TEST(DriverE2e, CaseWarningSummaryWaitsForEnter) {
  TempDir dir;
  // A folder of its own: the parent's pages are listed too.
  const std::string work = dir / "work";
  write_file(work + "/index.txt", "");
  for (const char* p : {"a.jpg", "b.jpg", "Summer.jpg"}) write_file(work + "/" + p, "jpeg");
  make_dir(work + "/Sub");
  make_dir(work + "/thumbs");
  const RunResult r = run_ombrelta(work, {}, "\n");
  EXPECT_EQ(r.out,
            kBanner + std::string("Sub\a\nSummer.jpg\a\n"
                                  "1 files and 1 directories upcase\a\n"
                                  "3 files and 2 directories plus 0 other documents found\n\n"));
  EXPECT_EQ(r.status, 0);
}

TEST(DriverE2e, SummaryCountsPicturesSubdirectoriesAndTableRows) {
  TempDir dir;
  const std::string work = dir / "work";
  write_file(work + "/index.txt", "");
  for (const char* p : {"a.jpg", "b.jpg", "Summer.jpg"}) write_file(work + "/" + p, "jpeg");
  for (const char* p : {"report.doc", "notes.txt", "one/page.htm", "two/page.html"}) {
    write_file(work + "/" + p, "text");
  }
  const RunResult r = run_ombrelta(work, {}, "\n");
  EXPECT_EQ(r.out,
            kBanner + std::string("Summer.jpg\a\n"
                                  "1 files and 0 directories upcase\a\n"
                                  "3 files and 2 directories plus 4 other documents found\n\n"));
  EXPECT_EQ(r.status, 0);
}

TEST(DriverE2e, ControlBytesInTheFolderLineAreShownAsQuestionMarks) {
  if (under_wine())
    GTEST_SKIP() << "Windows names hold no control bytes: the folder change fails (error 123)";
  TempDir dir;
  make_dir(dir / "a\x1b[31m");
  const RunResult r = run_ombrelta(dir.path(), {"a\x1b[31m\\"});
  EXPECT_EQ(r.out, kBanner + std::string("Directory changed to : a?[31m\n") + kNoIndexText);
}

TEST(DriverE2e, UnwritableStandardOutputEndsTheRunWithItsNumber) {
  TempDir dir;
  EXPECT_EQ(run_ombrelta_to(dir.path(), "/dev/full"), 112);
}

}  // namespace
}  // namespace ombrelta::e2e
