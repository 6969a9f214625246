// A run that fails or is stopped leaves every page of the folder as it was,
// byte for byte, and no unfinished page behind: a rename clash, a full disk,
// a read-only subfolder, standard output closed while the run writes it,
// SIGINT, SIGTERM and SIGHUP, too few file handles, too little memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "e2e/mounts.h"

namespace ombrelta::e2e {
namespace {

namespace fs = std::filesystem;

// Every page of `folder` (index.html, zdia*.html) and every unfinished page
// (a name starting ".ombrelta-page-"), with its bytes.
Files pages_of(const std::string& folder) {
  Files pages;
  for (const auto& entry : fs::directory_iterator(on_disk(folder))) {
    const std::string name = entry.path().filename().string();
    if (name == "index.html" || name.starts_with("zdia") || name.starts_with(".ombrelta-page-")) {
      pages[name] = testing::read_file(entry.path().string());
    }
  }
  return pages;
}

bool has_unfinished_page(const std::string& folder) {
  for (const auto& [name, bytes] : pages_of(folder)) {
    if (name.starts_with(".ombrelta-page-")) return true;
  }
  return false;
}

// Three pictures with copies in "small" (one named m_ + its name), an
// index.txt, and 100 upper-case subfolders whose case warnings (12 KB)
// more than fill a pipe of 4 KB: a run whose output goes there stops in the
// subdirectory scan, its index page created, until the pipe is read or
// closed.
void build_site(const std::string& dir) {
  write_file(dir + "/index.txt", "Holiday\nBy the sea\n");
  for (const char* picture : {"a.jpg", "b.jpg", "c.jpg"}) {
    write_file(dir + "/" + picture, std::string("picture ") + picture);
  }
  write_file(dir + "/small/a.jpg", "small a");
  write_file(dir + "/small/m_b.jpg", "small b");
  for (int i = 0; i < 100; ++i)
    make_dir(dir + "/UPPER" + std::string(110, 'X') + std::to_string(i));
  write_file(dir + "/zdia0009.html", "a page of an older run");
}

enum class Fault {
  kRenameClash,
  kFullDisk,
  kReadOnlySubfolder,
  kClosedOutput,
  kSignal,
  kOpenFiles,
  kMemory,
};

struct Case {
  const char* name;
  Fault fault;
  int status;                // the exit status, or
  int signal;                // the signal that ends the run
  unsigned long limit = 0;   // of open files or of memory (KiB)
  const char* out_end = "";  // how standard output ends
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FailedRunE2e : public ::testing::TestWithParam<Case> {};

// A pipe of 4 KB that nobody reads: the run stops once its output fills it.
struct FullPipe {
  int read_end = -1, write_end = -1;
  FullPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_end = ends[0];
    write_end = ends[1];
    fcntl(read_end, F_SETPIPE_SZ, 4096);
  }
  ~FullPipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  void close_write_end() { close(std::exchange(write_end, -1)); }
  void close_read_end() { close(std::exchange(read_end, -1)); }
};

void wait_for_unfinished_page(const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!has_unfinished_page(folder) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(has_unfinished_page(folder)) << "the run never created its index page";
}

TEST_P(FailedRunE2e, KeepsEveryOldPage) {
  const Case& c = GetParam();
  const bool stopped_while_writing = c.fault == Fault::kClosedOutput || c.fault == Fault::kSignal;
  if (under_wine() &&
      (stopped_while_writing || c.fault == Fault::kOpenFiles || c.fault == Fault::kMemory)) {
    GTEST_SKIP() << "Wine cannot show it: signals, pipes and limits reach the Wine loader, not the "
                    "Windows program";
  }
  if (c.fault == Fault::kReadOnlySubfolder && under_wine()) {
    GTEST_SKIP() << "Wine reports a read-only file system as access denied (5), not as write "
                    "protected (19)";
  }
  if (c.fault == Fault::kMemory && sanitized_build()) {
    GTEST_SKIP() << "the sanitizers need far more address space than the limit leaves";
  }
  if (c.fault == Fault::kOpenFiles && sanitized_build()) {
    GTEST_SKIP() << "the sanitizers need file descriptors of their own (UBSan's first check of an "
                    "object's type tests memory through a pipe)";
  }
  TempDir dir;
  std::string why_not;
  std::unique_ptr<Mount> disk;
  std::string site = dir / "site";
  make_dir(site);
  if (c.fault == Fault::kFullDisk) {
    disk = Mount::tmpfs(site, 1024, why_not);
    if (!disk) GTEST_SKIP() << why_not;
    site += "/site";
  }
  build_site(site);
  ASSERT_EQ(run_ombrelta(site).status, 0);
  const auto before = pages_of(site);
  ASSERT_EQ(before.size(), 5u) << "index.html and four slideshow pages";

  std::unique_ptr<Mount> read_only;
  RunSetup setup;
  FullPipe pipe;
  switch (c.fault) {
    case Fault::kRenameClash:
      write_file(site + "/small/m_c.jpg", "small c");
      write_file(site + "/small/C.JPG", "another c");
      break;
    case Fault::kFullDisk:
      // A copy of a.jpg between its two files: its slideshow page now shows
      // the copy, so the run has a page to write (an unchanged page keeps
      // its file and needs no room).
      write_file(site + "/medium/a.jpg", "medium a.");
      fill_disk(site);
      break;
    case Fault::kReadOnlySubfolder:
      write_file(site + "/small/m_c.jpg", "small c");
      read_only = Mount::read_only(site + "/small", why_not);
      if (!read_only) GTEST_SKIP() << why_not;
      break;
    case Fault::kClosedOutput:
    case Fault::kSignal: setup.out = pipe.write_end; break;
    case Fault::kOpenFiles: setup.open_files = c.limit; break;
    case Fault::kMemory:
      // Names of 250 bytes, 10 MB of them in one folder.
      for (int i = 0; i < 40000; ++i) {
        const std::string name =
            std::to_string(i) + std::string(250 - std::to_string(i).size(), 'n');
        close(open((site + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      }
      setup.memory_kib = c.limit;
      break;
  }

  BackgroundRun run(site, setup);
  if (stopped_while_writing) {
    pipe.close_write_end();
    wait_for_unfinished_page(site);
    if (c.fault == Fault::kSignal) {
      run.signal(c.signal);
    } else {
      pipe.close_read_end();
    }
  }
  const BackgroundRun::End end = run.wait();
  EXPECT_EQ(end.status, c.status);
  EXPECT_EQ(end.signal, c.signal);
  EXPECT_TRUE(end.out.ends_with(c.out_end)) << end.out;
  if (c.fault == Fault::kClosedOutput) {
    EXPECT_EQ(end.err, "Runtime error 109 (broken pipe: standard output)\n")
        << "the console failed: the report goes to the error stream";
  }
  EXPECT_EQ(difference(before, pages_of(site)), "") << "every page as it was, nothing left";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedRunE2e,
    ::testing::Values(Case{"RenameClash", Fault::kRenameClash, 5, 0, 0,
                           "Runtime error 5 (access denied: small/c.jpg)\n"},
                      Case{"FullDisk", Fault::kFullDisk, 112, 0, 0,
                           "Runtime error 112 (disk full: zdia0001.html)\n"},
                      Case{"ReadOnlySubfolder", Fault::kReadOnlySubfolder, 19, 0, 0,
                           "Runtime error 19 (write protected: small/m_c.jpg)\n"},
                      Case{"ClosedOutput", Fault::kClosedOutput, 109, 0},
                      Case{"Sigint", Fault::kSignal, -1, SIGINT},
                      Case{"Sigterm", Fault::kSignal, -1, SIGTERM},
                      Case{"Sighup", Fault::kSignal, -1, SIGHUP},
                      Case{"FiveFileHandles", Fault::kOpenFiles, 4, 0, 5,
                           "Runtime error 4 (too many open files: .)\n"},
                      Case{"FourFileHandles", Fault::kOpenFiles, 1, 0, 4,
                           "Unable to create index.html\a\n"},
                      Case{"FourteenMegabytes", Fault::kMemory, 8, 0, 14000,
                           "Runtime error 8 (not enough memory"
                           ")\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Killed outright, a run cannot clean up: at any moment the index page must
// still be whole, the old one or a complete new one, and the next run
// removes what the killed one left.
TEST(KilledRunE2e, LeavesTheOldIndexPageOrACompleteNewOne) {
  if (under_wine()) {
    GTEST_SKIP() << "the moments of the kills are spread over the run, and under Wine the start "
                    "of Wine takes most of it";
  }
  TempDir dir;
  // A long introduction makes the index page the longest part of the run.
  std::string text = "Holiday\n";
  const std::string line = "Two weeks by the sea with a boat & a tent, and a walk every day.\n";
  while (text.size() < 8 * 1024 * 1024) text += line;
  write_file(dir / "index.txt", text);
  for (const char* picture : {"a.jpg", "b.jpg", "c.jpg"}) write_file(dir / picture, picture);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run_ombrelta(dir.path()).status, 0);
  const auto duration = std::chrono::steady_clock::now() - started;
  auto expected = pages_of(dir.path());
  expected["index.html"] = without_run_time(expected["index.html"]);

  // The moments spread evenly over the run and a little beyond, in a
  // random order; fewer of them in the much slower sanitizer build.
  const int kKills = sanitized_build() ? 12 : 40;
  std::vector<int> moments;
  for (int i = 0; i < kKills; ++i) moments.push_back(i);
  std::shuffle(moments.begin(), moments.end(), std::mt19937(std::random_device()()));
  int kept = 0, replaced = 0, left_unfinished = 0;
  for (const int moment : moments) {
    struct stat before {};
    stat((dir / "index.html").c_str(), &before);
    BackgroundRun run(dir.path());
    std::this_thread::sleep_for(duration * moment * 6 / 5 / kKills);
    run.signal(SIGKILL);
    run.wait();
    auto pages = pages_of(dir.path());
    const auto unfinished = std::erase_if(
        pages, [](const auto& page) { return page.first.starts_with(".ombrelta-page-"); });
    if (unfinished > 0) ++left_unfinished;
    pages["index.html"] = without_run_time(pages["index.html"]);
    ASSERT_EQ(difference(expected, pages), "") << "killed at " << moment << "/" << kKills;
    struct stat after {};
    stat((dir / "index.html").c_str(), &after);
    ++(after.st_ino == before.st_ino ? kept : replaced);
  }
  std::cout << "[ kills ] " << kKills << ": old index page kept " << kept << ", new one in place "
            << replaced << ", an unfinished page left after " << left_unfinished << "\n";
  ASSERT_EQ(run_ombrelta(dir.path()).status, 0);
  for (const auto& [name, bytes] : pages_of(dir.path())) {
    EXPECT_FALSE(name.starts_with(".ombrelta-page-")) << name << ": left by a killed run";
  }
}

}  // namespace
}  // namespace ombrelta::e2e
