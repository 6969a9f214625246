/*
 * Drives whole runs of run over a FakePlatform whose working folder starts as /pics, and checks
 * the exit status, the console text, the operations the fake records and the files it is left
 * with. The argument's folder part, up to its last backslash, decides a change of folder before
 * any page is written, while a "?" anywhere asks for help instead. A failing operation, including
 * running out of memory, ends the run with its number as the status. run_phases takes its
 * catalogue and page state from the caller.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "support/banner.h"

namespace ombrelta {
namespace {

using testing::FakePlatform;
using testing::kBanner;

// Every run in a folder without "index.txt" says so, after the subdirectory scan.
const std::string kNoIndexText = "File index.txt not found\a\n";

TEST(Driver, HelpRequestPrintsBannerAnd39LinesAndTouchesNothing) {
  // Any "?" in the argument asks for help, even as the name part of a full path, and the status is
  // 1.
  for (const char* arg : {"-?", "/?", "C:\\pics\\?"}) {
    FakePlatform os;
    EXPECT_EQ(run(os, arg), 1);
    EXPECT_TRUE(os.console.starts_with(kBanner + "\nOmbrelta is the successor"));
    EXPECT_EQ(std::count(os.console.begin(), os.console.end(), '\n'), 40);
    // Every recorded operation is console output, and the working folder stays /pics.
    EXPECT_EQ(os.ops_starting("console").size(), os.ops.size()) << "only console output";
    EXPECT_EQ(os.working_folder(), "/pics");
  }
}

TEST(Driver, PathArgumentChangesToItsFolderPart) {
  struct Case {
    const char* arg;
    const char* folder;  // the working folder afterwards
    const char* line;    // what follows "Directory changed to : "
  };
  for (const Case& c : {Case{"\\photos\\summer\\beach.jpg", "/photos/summer", "\\photos\\summer"},
                        Case{"\\photos\\", "/photos", "\\photos"}, Case{"\\beach.jpg", "/pics", ""},
                        Case{"summer\\", "/pics/summer", "summer"}}) {
    FakePlatform os;
    os.add_dir("/photos/summer");
    os.add_dir("/pics/summer");
    EXPECT_EQ(run(os, c.arg), 0) << c.arg;
    EXPECT_EQ(os.working_folder(), c.folder) << c.arg;
    EXPECT_EQ(os.console, kBanner + "Directory changed to : " + c.line + "\n" + kNoIndexText)
        << c.arg;
    // The index page is written in the folder the run moved to.
    EXPECT_TRUE(os.exists(std::string(c.folder) + "/index.html")) << c.arg;
  }
}

TEST(Driver, ArgumentsWithoutBackslashAreIgnored) {
  // Without a backslash there is no folder part, so no chdir is made and the index.txt notice
  // follows the banner directly.
  for (const char* arg : {"beach.jpg", "photos/beach.jpg", ""}) {
    FakePlatform os;
    EXPECT_EQ(run(os, arg), 0);
    EXPECT_EQ(os.console, kBanner + kNoIndexText);
    EXPECT_TRUE(os.ops_starting("chdir").empty());
  }
}

TEST(Driver, MissingFolderIsAFatalErrorBeforeAnyPage) {
  FakePlatform os;
  // Status 3 names the folder part without its trailing backslash, and no page is created.
  EXPECT_EQ(run(os, "\\missing\\beach.jpg"), 3);
  EXPECT_EQ(os.console, kBanner + "Runtime error 3 (path not found: \\missing)\n");
  EXPECT_TRUE(os.ops_starting("create").empty());
}

TEST(Driver, TheArgumentIsNeverCut) {
  const std::string a200(200, 'a'), b100(100, 'b'), f250(250, 'f'), f255(255, 'f');
  struct Case {
    std::string arg;
    int status;
    std::string folder;   // the working folder afterwards
    std::string console;  // after the banner
  };
  const std::vector<Case> cases{
      // A folder part of up to 255 bytes, with or without more after it.
      {f250 + "\\" + std::string(100, 'x'), 0, "/pics/" + f250,
       "Directory changed to : " + f250.substr(0, 232) + "\n" + kNoIndexText},
      {f255 + "\\", 0, "/pics/" + f255,
       "Directory changed to : " + f255.substr(0, 232) + "\n" + kNoIndexText},
      // "?" anywhere, however far in, asks for help.
      {std::string(300, 'x') + "?", 1, "/pics", ""},
      // A longer folder part would be another folder once cut: refused.
      {"photos\\" + a200 + "\\" + b100 + "\\", 206, "/pics",
       "Runtime error 206 (name too long: photos\\" + a200 + "\\" + b100 + ")\n"},
      {std::string(256, 'x') + "\\", 206, "/pics",
       "Runtime error 206 (name too long: " + std::string(256, 'x') + ")\n"},
  };
  for (const Case& c : cases) {
    FakePlatform os;
    os.add_dir("/pics/" + f250);
    os.add_dir("/pics/" + f255);
    os.add_dir("/pics/photos/" + a200 + "/" + b100);
    EXPECT_EQ(run(os, c.arg), c.status) << c.arg.size();
    EXPECT_EQ(os.working_folder(), c.folder) << c.arg.size();
    if (c.status == 1) {
      EXPECT_TRUE(os.console.starts_with(kBanner + "\nOmbrelta is the successor"));
    } else {
      EXPECT_EQ(os.console, kBanner + c.console) << c.arg.size();
    }
    // After help or a refusal, the run has done nothing but write to the console.
    if (c.status != 0) {
      EXPECT_EQ(os.ops_starting("console").size(), os.ops.size()) << "nothing else";
    }
  }
}

TEST(Driver, UnableToCreateTheIndexPage) {
  // Both a read-only index.html and a folder of that name stop the run with status 1 before any
  // folder is listed.
  for (std::uint32_t word : {attr::kArchive | attr::kReadOnly, attr::kDirectory}) {
    FakePlatform os;
    os.add_file("Upper.jpg", 1);
    if (word & attr::kDirectory) {
      os.add_dir("index.html");
    } else {
      os.add_file("index.html", 5, word);
    }
    EXPECT_EQ(run(os, ""), 1);
    EXPECT_EQ(os.console, kBanner + "Unable to create index.html\a\n");
    EXPECT_TRUE(os.ops_starting("list").empty()) << "no folder listed";
  }
}

// C.jpg alone is upper case, so it is warned about and counted. The warning brings the summary and
// one wait on console input, which the queued newline satisfies.
TEST(Driver, SummaryAndWaitOnlyAfterCaseWarnings) {
  FakePlatform os;
  for (const char* p : {"a.jpg", "b.jpg", "C.jpg"}) os.add_file(p, 10);
  os.add_dir("sub1");
  os.add_dir("sub2");
  os.console_input = "\n";
  EXPECT_EQ(run(os, ""), 0);
  EXPECT_EQ(os.console, kBanner + kNoIndexText + "C.jpg\a\n" +
                            "1 files and 0 directories upcase\a\n" +
                            "3 files and 2 directories plus 0 other documents found\n\n");
  EXPECT_EQ(os.waits, 1);

  // A folder with only lower-case names and an index.txt prints the banner alone and never waits.
  FakePlatform quiet;
  quiet.add_file("a.jpg", 10);
  quiet.add_text("index.txt", "Quiet\n");
  EXPECT_EQ(run(quiet, ""), 0);
  EXPECT_EQ(quiet.console, kBanner);
  EXPECT_EQ(quiet.waits, 0);
}

TEST(Driver, FailingOperationsEndTheRunWithTheirNumber) {
  struct Case {
    const char* op;
    int number;
  };
  // The failing operation's number becomes the exit status. When the console itself fails, the
  // report goes to the error stream, with the reason for 112.
  for (const Case& c : {Case{"console", 112}, Case{"chdir", 5}, Case{"close index.html", 19},
                        Case{"console input", 6}}) {
    FakePlatform os;
    os.add_dir("/pics/sub");
    os.add_file("Upper.jpg", 1);
    os.fail_on(c.op, c.number);
    EXPECT_EQ(run(os, "sub\\"), c.number) << c.op;
    // Nothing happens after the failing operation but the report.
    const auto failed = std::find_if(os.ops.begin(), os.ops.end(),
                                     [&](const std::string& op) { return op.starts_with(c.op); });
    ASSERT_NE(failed, os.ops.end()) << c.op;
    for (auto it = failed + 1; it != os.ops.end(); ++it) {
      EXPECT_TRUE(*it == "console" || *it == "error line") << c.op << ": " << *it;
    }
    const std::string report = "Runtime error " + std::to_string(c.number) + " (";
    if (std::string(c.op) != "console") {
      EXPECT_NE(os.console.find(report), std::string::npos) << os.console;
      EXPECT_EQ(os.errors, "") << c.op;
    } else {
      // The console itself failed: the report goes to the error stream.
      EXPECT_EQ(os.errors, report + "disk full: standard output)\n");
    }
  }
}

TEST(Driver, RunningOutOfMemoryIsRuntimeError8) {
  FakePlatform clean;
  clean.add_file("a.jpg", 1);
  ASSERT_EQ(run(clean, ""), 0);
  const int operations = static_cast<int>(clean.ops.size());
  // Memory runs out at the first, the third and the last operation of an untroubled run, and each
  // of these gives status 8.
  for (int k : {1, 3, operations}) {
    FakePlatform os;
    os.add_file("a.jpg", 1);
    os.run_out_of_memory_at(k);
    EXPECT_EQ(run(os, ""), 8) << k;
    EXPECT_TRUE(os.console.ends_with("Runtime error 8 (not enough memory)\n")) << os.console;
  }
  // The banner runs out of memory, then the console fails for the report.
  FakePlatform no_console;
  no_console.run_out_of_memory_at(1);
  no_console.fail_on("console", 109);
  EXPECT_EQ(run(no_console, ""), 8);
  EXPECT_EQ(no_console.console, "");
  EXPECT_EQ(no_console.errors, "Runtime error 8 (not enough memory)\n");
}

TEST(Driver, AFreshStateEachRun) {
  FakePlatform os;
  os.add_file("A.jpg", 1);
  os.add_dir("Sub");
  // The catalogue and pages come from the caller, freshly constructed, so their counts after one
  // run can be checked directly.
  Catalogue cat;
  Pages pages;
  EXPECT_EQ(run_phases(os, "", cat, pages), 0);
  EXPECT_EQ(cat.JPGNUM, 2);
  EXPECT_EQ(cat.DIRNUM, 2);
  EXPECT_EQ(cat.UPFILE, 1);
  EXPECT_EQ(cat.UPDIRS, 1);
  EXPECT_TRUE(os.exists("index.html")) << "the index page is closed at the end";
}

}  // namespace
}  // namespace ombrelta
