// A run over a folder where nothing changed: the slideshow pages keep their
// files and get the run's time; a page that changed is a new file, synced
// before it takes the old one's name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

const std::vector<std::string> kSlides = {"zdia0001.html", "zdia0002.html", "zdia0003.html"};

// Three pictures, each with a smaller copy: every slideshow page shows the
// picture itself.
void three_pictures(const TempDir& dir) {
  write_file(dir / "index.txt", "");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    write_file(dir / name, std::string(200, 'p'));
    write_file(dir / ("small/" + std::string(name)), std::string(10, 's'));
  }
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// Sets the modification time of `path` a long way back.
void age(const std::string& path) {
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(SteadyRunE2e, UnchangedPagesKeepTheirFilesAndGetTheRunsTime) {
  TempDir dir;
  three_pictures(dir);
  ASSERT_EQ(run_ombrelta(dir.path()).status, 0);
  std::map<std::string, struct stat> before;
  std::map<std::string, std::string> bytes;
  ASSERT_EQ(chmod((dir / "zdia0002.html").c_str(), 0604), 0);
  for (const std::string& page : kSlides) {
    age(dir / page);
    before[page] = stat_of(dir / page);
    bytes[page] = read_file(dir / page);
  }
  const std::time_t started = std::time(nullptr);
  ASSERT_EQ(run_ombrelta(dir.path()).status, 0);
  for (const std::string& page : kSlides) {
    const struct stat after = stat_of(dir / page);
    EXPECT_EQ(after.st_ino, before[page].st_ino) << page << ": the same file";
    EXPECT_GE(after.st_mtime + 1, started) << page << ": the run's time";
    EXPECT_EQ(after.st_mode, before[page].st_mode) << page;
    EXPECT_EQ(read_file(dir / page), bytes[page]) << page;
  }

  // A new copy of b.jpg, larger than small/b.jpg: its slideshow page now
  // shows the copy, and only that page is a new file.
  write_file(dir / "medium/b.jpg", std::string(50, 'm'));
  for (const std::string& page : kSlides) before[page] = stat_of(dir / page);
  ASSERT_EQ(run_ombrelta(dir.path()).status, 0);
  for (const std::string& page : kSlides) {
    const bool changed = page == "zdia0002.html";
    EXPECT_EQ(stat_of(dir / page).st_ino != before[page].st_ino, changed) << page;
    EXPECT_EQ(read_file(dir / page) != bytes[page], changed) << page;
  }
  EXPECT_NE(read_file(dir / "zdia0002.html").find("<img src=\"medium/b.jpg\">"), std::string::npos);
  // Windows files have no permission bits: Wine gives a new file its own.
  if (!under_wine()) {
    EXPECT_EQ(stat_of(dir / "zdia0002.html").st_mode & 07777, 0604u) << "the old page's bits";
  }
}

// The system calls of a run that writes pages: a page that replaces one is
// synced before the rename that puts it in place; a brand-new page is not
// synced at all, and a page kept is neither synced nor renamed.
TEST(SteadyRunE2e, AReplacingPageIsSyncedBeforeItsRename) {
  if (under_wine()) GTEST_SKIP() << "strace sees Wine's calls, not the program's";
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  if (sanitized_build()) GTEST_SKIP() << "LeakSanitizer does not run under strace";
  TempDir dir;
  TempDir logs;
  three_pictures(dir);
  write_file(dir / "zdia0001.html", "an older page");
  const char* bin = std::getenv("OMBRELTA_BIN");
  const std::string command = "cd '" + dir.path() +
                              "' && strace -f -y -qq -e trace=fdatasync,fsync,rename,renameat,"
                              "renameat2 -o '" +
                              logs / "calls" + "' '" + (bin && *bin ? bin : OMBRELTA_BINARY) +
                              "' </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // Each call as "sync NAME" or "rename NAME", by the page's name.
  std::vector<std::string> calls;
  std::map<std::string, std::string> unfinished_of;
  std::istringstream log(read_file(logs / "calls"));
  for (std::string line; std::getline(log, line);) {
    const std::size_t unfinished = line.find(".ombrelta-page-");
    if (unfinished == std::string::npos) continue;
    const std::string name =
        line.substr(unfinished, line.find_first_of(">\"", unfinished) - unfinished);
    if (line.find("sync(") != std::string::npos) {
      calls.push_back("sync " + name);
    } else if (line.find("rename") != std::string::npos) {
      // The new name, the last quoted one of the call.
      const std::size_t end = line.rfind('"');
      const std::size_t start = line.rfind('"', end - 1) + 1;
      const std::string page = line.substr(start, end - start);
      unfinished_of[name] = page;
      calls.push_back("rename " + page);
    }
  }
  for (std::string& call : calls) {
    if (call.starts_with("sync ")) call = "sync " + unfinished_of[call.substr(5)];
  }
  // index.html is new too, and closed last.
  EXPECT_EQ(calls, (std::vector<std::string>{"sync zdia0001.html", "rename zdia0001.html",
                                             "rename zdia0002.html", "rename zdia0003.html",
                                             "rename index.html"}));

  // Again over the same folder: every slideshow page is kept.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string again = read_file(logs / "calls");
  for (const std::string& page : kSlides) {
    EXPECT_EQ(again.find(page), std::string::npos) << page << ": neither synced nor renamed";
  }
}

}  // namespace
}  // namespace ombrelta::e2e
