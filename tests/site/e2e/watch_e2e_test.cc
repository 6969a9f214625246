// ombrelta-site --watch as a real process on small trees: changes by others
// reach the pages within seconds, its own writes bring no update, a stop
// ends it cleanly, and one watcher per tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string fixture(const std::string& name) {
  return read_file(std::string(OMBRELTA_FIXTURES) + "/" + name);
}

// A 16 x 16 PNG picture: a source of a rendition.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00"
    "\x00\x10\x08\x02\x00\x00\x00\x90\x91\x68\x36\x00\x00\x00\x16\x49\x44\x41\x54\x78\xda"
    "\x63\x38\x21\x27\x47\x12\x62\x18\xd5\x30\xaa\x61\xf8\x6a\x00\x00\xe4\x62\x04\x10\xe9\x9b"
    "\x80\xf1\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    79);

std::string file_or_empty(const std::string& path) { return exists(path) ? read_file(path) : ""; }

// The PNG picture made a HEIC picture at `path`, by the vips program: the
// HEVC encoder keeps memory to the end of its process.
void make_heic(const std::string& path) {
  write_file(path + ".png", kPng);
  const std::string command = "vips heifsave '" + path + ".png' '" + path + "' --compression hevc";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// True once `done` holds, polled, false when `limit` passes first.
bool within(std::chrono::steady_clock::duration limit, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The files left by an unfinished write anywhere in the tree.
Strings unfinished_files(const std::string& root) {
  Strings found;
  for (const auto& [path, bytes] : files_under(root)) {
    if (path.find(".ombrelta-page-") != std::string::npos ||
        path.find(".ombrelta-copy-") != std::string::npos) {
      found.push_back(path);
    }
  }
  return found;
}

// A watcher of `dir`/site, updating a gallery once it had a second without
// change, its index runs logged (one line each: the folder) in `dir`/runs.
class Watcher {
 public:
  explicit Watcher(const TempDir& dir, const std::string& before_run = "")
      : dir_(dir), program_(dir / "bin/ombrelta") {
    write_index_program(program_, before_run + "\necho \"$PWD\" >> '" + (dir / "runs") + "'");
    pid_ = start_site(
        dir / "site",
        {"--watch", "--settle", "1", "--copy", "thumbs=h8", "-j", "2", "--ombrelta", program_},
        io_);
  }
  ~Watcher() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait_for(pid_, io_, 20);
    }
  }

  std::string out() const { return file_or_empty(io_ / "out"); }
  bool started() {
    return within(seconds(20), [&] { return out().find("Watching ") != std::string::npos; });
  }
  // The index runs in `folder` (below the root, "" for the root) so far.
  std::size_t runs_in(const std::string& folder) const {
    const std::string path = dir_ / ("site" + (folder.empty() ? "" : "/" + folder));
    return count_of(file_or_empty(dir_ / "runs"), fs::canonical(path).string() + "\n");
  }
  RunResult stop(int signal = SIGTERM) {
    kill(pid_, signal);
    const RunResult run = wait_for(pid_, io_, 20);
    pid_ = 0;
    return run;
  }
  pid_t pid() const { return pid_; }

 private:
  const TempDir& dir_;
  std::string program_;
  TempDir io_;
  pid_t pid_ = 0;
};

// Pictures copied in, a new gallery, its own writes and the stop.
TEST(Watch, KeepsTheTreeUpToDate) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  Watcher watcher(dir);
  ASSERT_TRUE(watcher.started());
  EXPECT_EQ(watcher.out().rfind("1 gallery indexed, 0 renditions made, 0 videos made, 0 copies "
                                "made, 0 case warnings, 0 failed (",
                                0),
            0U);
  EXPECT_NE(watcher.out().find("Watching 1 gallery in 1 folder under .\n"), std::string::npos);
  EXPECT_EQ(watcher.runs_in(""), 1U);

  // A picture and two sources: on the page with their copies (the sources
  // by their renditions) within the settle time and 3 s.
  make_heic(dir / "phone.heic");
  write_file(dir / "site/one.jpg", fixture("orient-1.jpg"));
  write_file(dir / "site/shot.png", kPng);
  write_file(dir / "site/phone.heic", read_file(dir / "phone.heic"));
  EXPECT_TRUE(within(seconds(4), [&] {
    const std::string page = file_or_empty(dir / "site/index.html");
    return exists(dir / "site/thumbs/one.jpg") && exists(dir / "site/thumbs/shot.jpg") &&
           exists(dir / "site/thumbs/phone.jpg") && page.find("one.jpg") != std::string::npos &&
           page.find("shot.jpg") != std::string::npos &&
           page.find("phone.jpg") != std::string::npos;
  }));
  EXPECT_TRUE(exists(dir / "site/phone.jpg"));
  ASSERT_TRUE(within(seconds(10), [&] { return watcher.runs_in("") == 2; }));

  // Fifty at once: one index run; its own copies and pages bring no other.
  const std::string picture = fixture("orient-6.jpg");
  for (int i = 0; i < 50; ++i) write_file(dir / ("site/p" + std::to_string(i) + ".jpg"), picture);
  ASSERT_TRUE(within(seconds(15), [&] {
    return exists(dir / "site/thumbs/p49.jpg") &&
           file_or_empty(dir / "site/index.html").find("p49.jpg") != std::string::npos &&
           watcher.runs_in("") == 3;
  }));
  const std::string page = read_file(dir / "site/index.html");
  for (int i = 0; i < 50; ++i) {
    EXPECT_NE(page.find("p" + std::to_string(i) + ".jpg"), std::string::npos) << i;
  }
  std::this_thread::sleep_for(milliseconds(2500));  // past the settle time: no update follows
  EXPECT_EQ(watcher.runs_in(""), 3U);
  const std::string out = watcher.out();
  EXPECT_EQ(count_of(out, " .: indexed, 2 renditions made, 0 videos made, 3 copies made ("), 1U)
      << out;
  EXPECT_EQ(count_of(out, " .: indexed, 0 renditions made, 0 videos made, 50 copies made ("), 1U)
      << out;
  EXPECT_EQ(count_of(out, ": indexed, "), 2U) << out;

  // A new folder with index.txt: its page, and its title in the parent's table.
  write_file(dir / "site/trip/index.txt", "Summer trip\r\n");
  EXPECT_TRUE(within(seconds(10), [&] {
    return exists(dir / "site/trip/index.html") &&
           file_or_empty(dir / "site/index.html").find("Summer trip") != std::string::npos;
  }));
  EXPECT_TRUE(within(seconds(5), [&] {
    return watcher.out().find(
               " ./trip: indexed, 0 renditions made, 0 videos made, 0 copies made (") !=
           std::string::npos;
  }));
  EXPECT_EQ(watcher.runs_in("trip"), 1U);

  const RunResult run = watcher.stop();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(unfinished_files(dir / "site"), Strings{});
}

// An edited title reaches the table of the gallery above; a gallery
// removed leaves it.
TEST(Watch, TablesFollowTheGalleriesTheyList) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  write_file(dir / "site/a/index.txt", "Alpha trip\r\n");
  write_file(dir / "site/b/index.txt", "Beta trip\r\n");
  write_file(dir / "site/a/one.jpg", fixture("orient-1.jpg"));
  Watcher watcher(dir);
  ASSERT_TRUE(watcher.started());
  // The copy folder the first pass made is watched too.
  EXPECT_NE(watcher.out().find("Watching 3 galleries in 4 folders under .\n"), std::string::npos)
      << watcher.out();
  const auto root_page = [&] { return file_or_empty(dir / "site/index.html"); };
  ASSERT_NE(root_page().find("Alpha trip"), std::string::npos);
  ASSERT_NE(root_page().find("Beta trip"), std::string::npos);

  write_file(dir / "site/a/index.txt", "Aleph trip\r\n");
  EXPECT_TRUE(within(seconds(5), [&] {
    return root_page().find("Aleph trip") != std::string::npos &&
           root_page().find("Alpha trip") == std::string::npos;
  }));
  fs::remove_all(dir / "site/b");
  EXPECT_TRUE(
      within(seconds(5), [&] { return root_page().find("Beta trip") == std::string::npos; }));
  EXPECT_EQ(watcher.stop().status, 0);
}

// A gallery swapped for a link to a folder outside the tree after a change
// in it: neither that folder nor the one moved away is written.
TEST(Watch, AGallerySwappedForALinkIsNotEntered) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  write_file(dir / "site/g/index.txt", "Gee\r\n");
  write_file(dir / "outside/index.txt", "Outside\r\n");
  write_file(dir / "outside/two.jpg", fixture("orient-1.jpg"));
  Watcher watcher(dir);
  ASSERT_TRUE(watcher.started());
  const auto outside = files_under(dir / "outside");
  const std::size_t root_runs = watcher.runs_in("");

  write_file(dir / "site/g/one.jpg", fixture("orient-1.jpg"));
  fs::rename(dir / "site/g", dir / "moved");
  fs::create_directory_symlink(dir / "outside", dir / "site/g");
  auto moved = files_under(dir / "moved");
  // The table above loses the gallery's page.
  ASSERT_TRUE(within(seconds(8), [&] { return watcher.runs_in("") == root_runs + 1; }));
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(files_under(dir / "outside"), outside);
  EXPECT_EQ(files_under(dir / "moved"), moved);
  const std::string runs = file_or_empty(dir / "runs");
  EXPECT_EQ(runs.find("/outside"), std::string::npos) << runs;
  EXPECT_EQ(runs.find("/moved"), std::string::npos) << runs;
  EXPECT_EQ(watcher.stop().status, 0);
}

// A picture copied into a gallery during the first whole pass, after the
// pass ran that gallery, is on its page without waiting for another change.
TEST(Watch, AChangeDuringTheFirstPassIsSeen) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  write_file(dir / "site/a/index.txt", "Alpha\r\n");
  write_file(dir / "site/a/b/index.txt", "Beta\r\n");
  write_file(dir / "late.jpg", fixture("orient-1.jpg"));
  ASSERT_EQ(run_site(dir / "site", {"--no-copies"}).status, 0);  // the pages exist
  // The run in a/b comes after the one in a: once, it copies a picture in.
  Watcher watcher(dir, "case $PWD in */a/b) [ -e '" + (dir / "copied") + "' ] || { touch '" +
                           (dir / "copied") + "'; cp '" + (dir / "late.jpg") + "' ../; };; esac");
  ASSERT_TRUE(watcher.started());
  EXPECT_TRUE(exists(dir / "copied"));
  EXPECT_TRUE(within(seconds(5), [&] {
    return exists(dir / "site/a/thumbs/late.jpg") &&
           file_or_empty(dir / "site/a/index.html").find("late.jpg") != std::string::npos;
  }));
  // The pass's own writes brought no update: past the settle time, the
  // galleries have had one run each in the pass and a one more.
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(watcher.runs_in(""), 1U);
  EXPECT_EQ(watcher.runs_in("a"), 2U);
  EXPECT_EQ(watcher.runs_in("a/b"), 1U);
  EXPECT_EQ(watcher.stop().status, 0);
}

// A stop while an index run goes on: that run is stopped, its unfinished
// page removed, and the watch ends with status 0 leaving no child.
TEST(Watch, StopsTheWorkUnderWay) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  Watcher watcher(
      dir, "case $PWD in */slow) echo $$ > '" + (dir / "slow.pid") + "'; exec sleep 30;; esac");
  ASSERT_TRUE(watcher.started());
  write_file(dir / "site/slow/index.txt", "Slow\r\n");
  ASSERT_TRUE(within(seconds(10), [&] { return !file_or_empty(dir / "slow.pid").empty(); }));
  const pid_t child = std::stoi(read_file(dir / "slow.pid"));

  const RunResult run = watcher.stop();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(within(seconds(2), [&] { return kill(child, 0) != 0 && errno == ESRCH; }));
  EXPECT_EQ(unfinished_files(dir / "site"), Strings{});
}

// A second watcher of the same tree says who watches it and ends, also
// from another network namespace (a unit with a private network).
TEST(Watch, OneWatcherPerTree) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  Watcher watcher(dir);
  ASSERT_TRUE(watcher.started());
  const std::string said =
      "ombrelta-site: . is watched already by process " + std::to_string(watcher.pid()) + "\n";
  const RunResult second = run_site(dir / "site", {"--watch", "--no-copies"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, said);
  EXPECT_EQ(second.out, "");

  // Its lock file, for root, holds its process number until it ends.
  struct stat root {};
  ASSERT_EQ(stat((dir / "site").c_str(), &root), 0);
  const std::string lock_file = "/run/ombrelta-site/ombrelta-site-watch-" +
                                std::to_string(root.st_dev) + "-" + std::to_string(root.st_ino);
  const std::string unshare = "/usr/bin/unshare";
  if (geteuid() != 0 || !exists(lock_file) || !exists(unshare) ||
      run_program(unshare, dir / "site", {"-n", "true"}).status != 0) {
    EXPECT_EQ(watcher.stop(SIGINT).status, 0);
    GTEST_SKIP() << "not root, or no lock file in /run or network namespace can be made here";
  }
  EXPECT_EQ(read_file(lock_file), std::to_string(watcher.pid()) + "\n");
  const RunResult apart =
      run_program(unshare, dir / "site", {"-n", OMBRELTA_SITE_BINARY, "--watch", "--no-copies"});
  EXPECT_EQ(apart.status, 1);
  EXPECT_EQ(apart.err, said);
  EXPECT_EQ(watcher.stop(SIGINT).status, 0);
  EXPECT_FALSE(exists(lock_file));
}

// The watch's options out of place are usage errors, said before anything runs.
TEST(Watch, UsageErrors) {
  TempDir dir;
  write_file(dir / "site/index.txt", "Pictures\r\n");
  const struct {
    Strings args;
    std::string error;
  } cases[] = {
      {{"--settle", "1"}, "--settle and --interval go with --watch"},
      {{"--interval", "5"}, "--settle and --interval go with --watch"},
      {{"--watch", "--dry-run"}, "--watch cannot go with --dry-run"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_site(dir / "site", c.args);
    EXPECT_EQ(run.status, 2) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_FALSE(exists(dir / "site/index.html"));
}

}  // namespace
}  // namespace ombrelta::site::e2e
