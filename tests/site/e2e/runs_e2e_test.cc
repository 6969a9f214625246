// Runs of the real program: copies before pages, a dry run, signals, and
// what ends a run before it starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/site_e2e.h"

namespace ombrelta::site::e2e {
namespace {

namespace fs = std::filesystem;
using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// Reads the named fixture whole and writes its bytes to `path`, so each test works on its own copy
// of the picture.
void copy_fixture(const std::string& name, const std::string& path) {
  write_file(path, read_file(std::string(OMBRELTA_FIXTURES) + "/" + name));
}

// A root gallery and one below it, each with a picture to copy.
void make_picture_tree(const TempDir& dir) {
  write_file(dir / "site/index.txt", "Pictures\r\n");
  copy_fixture("orient-1.jpg", dir / "site/a.jpg");
  write_file(dir / "site/trip/index.txt", "Trip\r\n");
  copy_fixture("orient-6.jpg", dir / "site/trip/b.jpg");
  // A name that is neither JPEG nor GIF: the first run passes it over with a warning on standard
  // error, yet exits with status 0 and counts no failure.
  copy_fixture("notes.jpg.txt", dir / "site/trip/notes.jpg.txt");
}

// The copies come before the pages, which show them; a second run finds
// them up to date and decodes nothing: it runs where the image library
// cannot be loaded.
TEST(Runs, CopiesBeforePagesAndASecondRunDecodesNothing) {
  TempDir dir;
  make_picture_tree(dir);
  // One copy folder, small, whose copies are 16 pixels high; both pictures are copied, which makes
  // the "2 copies made" in the summary.
  const RunResult first = run_site(dir / "site", {"--copy", "small=h16"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "trip/notes.jpg.txt: passed over: not a JPEG or GIF name\n");
  EXPECT_EQ(summary(first),
            "2 galleries indexed, 0 renditions made, 0 videos made, 2 copies made, 0 case "
            "warnings, 0 failed");
  EXPECT_TRUE(exists(dir / "site/small/a.jpg"));
  EXPECT_TRUE(exists(dir / "site/trip/small/b.jpg"));
  // The gallery page points at the copy by its path relative to the gallery, and the root page
  // links the gallery below it.
  EXPECT_NE(read_file(dir / "site/trip/index.html").find("src=\"small/b.jpg\""), std::string::npos);
  EXPECT_NE(read_file(dir / "site/index.html").find("trip/index.html"), std::string::npos);

  // The programs alone, away from the image library.
  fs::create_directories(dir / "bin");
  // Both programs are copied into bin side by side, so the second run starts from there rather
  // than from the build tree.
  for (const char* program : {OMBRELTA_SITE_BINARY, OMBRELTA_BINARY}) {
    const std::string lone = dir / ("bin/" + fs::path(program).filename().string());
    fs::copy_file(program, lone);
    // Owner read, write and execute, so the copied program can be run.
    fs::permissions(lone, fs::perms::owner_all);
  }
  // The copy's time and inode are taken before the second run, to be compared after it.
  struct stat copy {};
  ASSERT_EQ(stat((dir / "site/trip/small/b.jpg").c_str(), &copy), 0);
  const RunResult second =
      run_program(dir / "bin/ombrelta-site", dir / "site", {"-q", "--copy", "small=h16"});
  EXPECT_EQ(second.status, 0) << second.err;
  // With -q and nothing to do, the second run must print nothing at all, on either stream.
  EXPECT_EQ(second.out + second.err, "");
  struct stat again {};
  ASSERT_EQ(stat((dir / "site/trip/small/b.jpg").c_str(), &again), 0);
  // An unchanged modification time and inode show the copy was neither rewritten in place nor
  // replaced by a new file.
  EXPECT_EQ(again.st_mtim.tv_nsec, copy.st_mtim.tv_nsec);
  EXPECT_EQ(again.st_ino, copy.st_ino);
}

TEST(Runs, ADryRunListsGalleriesAndCopiesAndChangesNothing) {
  TempDir dir;
  make_picture_tree(dir);
  const auto before = files_under(dir.path());
  // Run from the parent with site as the argument, so every listed path starts with "site/".
  const RunResult run = run_site(dir.path(), {"--dry-run", "--copy", "small=h16", "site"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Cutting at the last " (" leaves unchecked whatever in parentheses ends the summary line.
  EXPECT_EQ(run.out.substr(0, run.out.rfind(" (")),
            "site: to index\n"
            "site/small/a.jpg: to make, 24x16 (missing)\n"
            "site/trip: to index\n"
            "site/trip/small/b.jpg: to make, 24x16 (missing)\n"
            "2 galleries to index, 0 renditions to make, 0 videos to make, 2 copies to make, 0 "
            "case warnings, 0 failed");
  // The dry run may list copies to make, but the tree must be the same file for file.
  EXPECT_EQ(files_under(dir.path()), before);
  EXPECT_FALSE(exists(dir / "site/small"));
}

// A signal stops the run: the index runs going on get it too, and the
// program ends by it.
TEST(Runs, ASignalIsPassedOnToTheIndexRuns) {
  TempDir dir;
  for (const char* gallery : {"a", "b", "c"})
    write_file(dir / ("site/" + std::string(gallery) + "/index.txt"), "T\r\n");
  const std::string log = dir / "runs.log";
  const std::string program = dir / "bin/ombrelta";
  // The index program logs its start, then sleeps in the background and waits, so its TERM trap
  // runs as soon as the signal comes; the trap logs TERM, kills the sleep and exits with 143,
  // which is 128 plus SIGTERM's 15.
  write_index_program(program, "trap 'echo TERM >> " + log +
                                   "; kill $!; exit 143' TERM\n"
                                   "echo started >> " +
                                   log + "\nsleep 30 &\nwait\nexit 0");
  TempDir io;
  // With -j 2 and three galleries only two index runs go at once, so the log should hold exactly
  // two starts.
  const pid_t pid = start_site(dir / "site", {"--no-copies", "-j", "2", "--ombrelta", program}, io);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((!exists(log) || read_file(log) != "started\nstarted\n") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Asserted so the signal is sent only once both index runs are under way.
  ASSERT_EQ(read_file(log), "started\nstarted\n");
  kill(pid, SIGTERM);
  const RunResult run = wait_for(pid, io, 20);
  EXPECT_EQ(run.signal, SIGTERM);
  // Each running index run got the signal and logged TERM; the third gallery's run never started.
  EXPECT_EQ(read_file(log), "started\nstarted\nTERM\nTERM\n");
  EXPECT_EQ(run.err, "ombrelta-site: stopped by SIGTERM, unfinished pages and copies removed\n");
  EXPECT_EQ(run.out, "");
}

// A killed index run is a failure of its gallery; the others go on.
TEST(Runs, AKilledIndexRunIsAFailure) {
  TempDir dir;
  for (const char* gallery : {"a", "b"})
    write_file(dir / ("site/" + std::string(gallery) + "/index.txt"), "T\r\n");
  const std::string program = dir / "bin/ombrelta";
  // In gallery a the script sends SIGKILL to its own shell ($$), which no trap can catch.
  write_index_program(program, "case $PWD in */a) kill -KILL $$;; esac");
  const RunResult run = run_site(dir / "site", {"--no-copies", "--ombrelta", program});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "a:\n  the index program was ended by SIGKILL\n");
  EXPECT_EQ(summary(run),
            "1 gallery indexed, 0 renditions made, 0 videos made, 0 copies made, 0 case warnings, "
            "1 failed");
  // The other gallery is still indexed after a's failure.
  EXPECT_TRUE(exists(dir / "site/b/index.html"));
}

TEST(Runs, WhatEndsARunBeforeItStarts) {
  TempDir dir;
  write_file(dir / "site/index.txt", "T\r\n");
  struct Case {
    Strings args;
    int status;
    std::string err_start;
  };
  // A problem with the index program ends the run with status 1; a bad option or argument ends it
  // with status 2.
  const std::vector<Case> cases = {
      {{"--ombrelta", dir / "missing"},
       1,
       "ombrelta-site: cannot run the index program " + dir / "missing" +
           ": No such file or directory\n"},
      {{"--ombrelta", dir.path()},
       1,
       "ombrelta-site: cannot run the index program " + dir.path() + ": not a file\n"},
      {{"--jobs", "0"}, 2, "--jobs: "},
      {{"--copy", "thumbs"}, 2, "--copy: "},
      {{"--copy", "a=h1", "--copy", "a=w2"}, 2, "--copy: the copy folder a is named twice\n"},
      {{"a", "b"}, 2, "The following argument was not expected: b"},
      {{"--bogus"}, 2, "The following argument was not expected: --bogus"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_site(dir / "site", c.args);
    // The case's first argument names it in any failure message.
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << run.err;
  }
  // No case may get as far as writing the root page.
  EXPECT_FALSE(exists(dir / "site/index.html"));
  // The help names every option.
  const RunResult help = run_site(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--copy", "--quality", "--keep-metadata", "--force", "--max-pixels", "--max-seconds",
        "--no-copies", "--ombrelta", "--dry-run", "--jobs", "--quiet"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace ombrelta::site::e2e
