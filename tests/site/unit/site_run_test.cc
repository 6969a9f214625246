// The run over a tree on a fake index program: which galleries run when,
// the second passes, failures and the stop.
#include "site/site_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "site/gallery_plans.h"
#include "support/fake_imaging.h"
#include "support/files.h"

namespace ombrelta::site {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// An index program for the tests. In the gallery it is run in, it writes an
// index.html titled by the first line of that gallery's index.txt, as the
// index program does, each page whole (its neighbours read it meanwhile).
// It records every run by the gallery's path below `base`, and checks that
// no gallery runs twice at once.
class FakeIndex final : public IndexRunner {
 public:
  explicit FakeIndex(std::string base) : base_(std::move(base)) {}

  // When set, called as a run starts; a result returned ends the run with
  // it, and no page is written.
  std::function<std::optional<IndexRunResult>(const std::string& gallery)> on_start;

  IndexRunResult run_in(int dir) override {
    const std::string gallery = name_of(dir);
    {
      const std::lock_guard lock(mutex_);
      EXPECT_TRUE(running_.insert(gallery).second) << "two runs at once in " << gallery;
      runs_.push_back(gallery);
      last_start_[gallery] = ++clock_;
    }
    std::optional<IndexRunResult> result = on_start ? on_start(gallery) : std::nullopt;
    if (!result) {
      write_page(dir, gallery);
      result.emplace().status = 0;
    }
    const std::lock_guard lock(mutex_);
    running_.erase(gallery);
    return *result;
  }

  Strings runs() {
    const std::lock_guard lock(mutex_);
    return runs_;
  }
  // When each gallery's last run started, and when its page last appeared
  // or changed its title, on one clock.
  std::map<std::string, int> last_start() {
    const std::lock_guard lock(mutex_);
    return last_start_;
  }
  std::map<std::string, int> page_changed() {
    const std::lock_guard lock(mutex_);
    return page_changed_;
  }

 private:
  std::string name_of(int dir) const {
    char path[4096];
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), path, sizeof path - 1);
    EXPECT_GT(n, 0);
    const std::string full(path, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return full.substr(std::min(full.size(), base_.size() + 1));
  }

  void write_page(int dir, const std::string& gallery) {
    const std::string in = dir_file(gallery, "index.txt");
    const std::string title = in.substr(0, in.find('\r'));
    const std::string page = "<html><head><title>" + title + "</title></head></html>\r\n";
    const std::string old = exists(base_ + "/" + gallery + "/index.html")
                                ? dir_file(gallery, "index.html")
                                : std::string();
    const int fd = openat(dir, ".page", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
    close(fd);
    ASSERT_EQ(renameat(dir, ".page", dir, "index.html"), 0);
    const std::lock_guard lock(mutex_);
    if (old != page) page_changed_[gallery] = ++clock_;
  }

  std::string dir_file(const std::string& gallery, const std::string& name) const {
    return read_file(base_ + "/" + gallery + "/" + name);
  }

  std::string base_;
  std::mutex mutex_;
  std::set<std::string> running_;
  Strings runs_;
  int clock_ = 0;
  std::map<std::string, int> last_start_, page_changed_;
};

struct Captured {
  std::mutex mutex;
  std::string out, err;
  progress::Streams streams() {
    return progress::Streams{[this](std::string_view t) {
                               const std::lock_guard lock(mutex);
                               out += t;
                             },
                             [this](std::string_view t) {
                               const std::lock_guard lock(mutex);
                               err += t;
                             },
                             false, [] { return 1.0; }};
  }
};

// A tree of galleries below a temporary folder, each titled by its name.
struct Site {
  TempDir dir;
  explicit Site(const Strings& galleries) {
    for (const std::string& gallery : galleries) retitle(gallery, gallery);
  }
  void retitle(const std::string& gallery, const std::string& title) {
    write_file(dir / (gallery + "/index.txt"), title + "\r\nAbout it\r\n");
  }
};

// One whole run: what it printed, and its exit status.
struct Outcome {
  std::string out, err;
  int status = 0;
};

Outcome run_site(const Site& site, IndexRunner& index, int jobs, bool dry_run = false,
                 std::stop_token stop = {}, const copymaker::CopySettings* copies = nullptr,
                 copymaker::ImagingSource* imaging = nullptr) {
  Tree tree = walk_tree(site.dir / "r", {"thumbs"});
  copymaker::CopySettings settings = copies != nullptr ? *copies : copymaker::CopySettings{};
  settings.jobs = jobs;
  settings.dry_run = dry_run;
  if (copies != nullptr) plan_copies(tree, settings.sizes);
  copies::testing::FakeImaging no_pictures;
  Captured captured;
  Reporter reporter(tree, dry_run, false, captured.streams(), stop);
  reporter.walk_problems();
  SiteRun run(tree, settings, imaging != nullptr ? *imaging : no_pictures, index, reporter, stop);
  run.execute();
  Outcome outcome;
  outcome.status = reporter.finish();
  outcome.out = captured.out;
  outcome.err = captured.err;
  return outcome;
}

// One run at a time: parents first, the galleries nearest the root first;
// a second run only where a neighbour's page appeared or changed its title
// since the gallery's first run.
TEST(SiteRun, RunsInOrderAndSecondPassesOnlyWhereANeighbourChanged) {
  Site site({"r", "r/a", "r/a/x", "r/b"});
  FakeIndex index(site.dir.path());
  // A new tree: r and r/a list pages that appear after their first run.
  Outcome outcome = run_site(site, index, 1);
  EXPECT_EQ(index.runs(), (Strings{"r", "r/a", "r/b", "r", "r/a/x", "r/a"}));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "4 galleries indexed, 0 renditions made, 0 videos made, 0 copies made, 0 case "
            "warnings, 0 failed (1.0 s)\n");
  EXPECT_EQ(outcome.status, 0);
  // Its pages there, with the same titles: one run each.
  FakeIndex again(site.dir.path());
  run_site(site, again, 1);
  EXPECT_EQ(again.runs(), (Strings{"r", "r/a", "r/b", "r/a/x"}));
  // A title changed: its parent runs again, and only it.
  site.retitle("r/a/x", "Renamed");
  FakeIndex retitled(site.dir.path());
  run_site(site, retitled, 1);
  EXPECT_EQ(retitled.runs(), (Strings{"r", "r/a", "r/b", "r/a/x", "r/a"}));
}

// Many runs at once on a larger new tree: every gallery's last run starts
// after the last change of every page its table lists, as by the by-hand
// double run, and no gallery runs twice at once (the fake checks that).
TEST(SiteRun, AtOnceEveryTableSeesItsNeighboursLastPages) {
  Strings names{"r"};
  for (const char* a : {"a", "b", "c", "d"}) {
    names.push_back("r/" + std::string(a));
    for (const char* b : {"1", "2", "3"}) names.push_back("r/" + std::string(a) + "/" + b);
  }
  Site site(names);
  FakeIndex index(site.dir.path());
  EXPECT_EQ(run_site(site, index, 4).status, 0);
  const auto started = index.last_start();
  const auto changed = index.page_changed();
  for (const std::string& gallery : names) {
    ASSERT_TRUE(started.contains(gallery)) << gallery;
    for (const std::string& other : names) {
      const bool parent = gallery.starts_with(other + "/") &&
                          gallery.find('/', other.size() + 1) == std::string::npos;
      const bool child = other.starts_with(gallery + "/") &&
                         other.find('/', gallery.size() + 1) == std::string::npos;
      if (!parent && !child) continue;
      EXPECT_GT(started.at(gallery), changed.at(other)) << gallery << " lists " << other;
    }
  }
}

// A failed first run is said in its gallery's block and counted; that
// gallery gets no second pass, and the galleries in it still run.
TEST(SiteRun, AFailedRunIsToldAndTheGalleriesInItStillRun) {
  Site site({"r", "r/a", "r/a/x", "r/b"});
  FakeIndex index(site.dir.path());
  index.on_start = [](const std::string& gallery) -> std::optional<IndexRunResult> {
    if (gallery != "r/a") return std::nullopt;
    IndexRunResult failed;
    failed.status = 5;
    failed.console = "Runtime error 5 (access denied: index.html)\r\n";
    return failed;
  };
  const Outcome outcome = run_site(site, index, 1);
  EXPECT_EQ(index.runs(), (Strings{"r", "r/a", "r/b", "r", "r/a/x"}));
  EXPECT_EQ(outcome.err, site.dir / "r/a:\n  Runtime error 5 (access denied: index.html)\n");
  EXPECT_EQ(outcome.out,
            "3 galleries indexed, 0 renditions made, 0 videos made, 0 copies made, 0 case "
            "warnings, 1 failed (1.0 s)\n");
  EXPECT_EQ(outcome.status, 1);
}

// After a stop no run starts, the runs waiting for work end, and no
// gallery is told any more.
TEST(SiteRun, AfterAStopNoRunStarts) {
  Site site({"r", "r/a", "r/b", "r/c", "r/d"});
  FakeIndex index(site.dir.path());
  std::stop_source stop;
  std::atomic<int> after_stop = 0;
  index.on_start = [&](const std::string& gallery) -> std::optional<IndexRunResult> {
    if (stop.stop_requested()) ++after_stop;
    if (gallery == "r/a") stop.request_stop();
    return std::nullopt;
  };
  const Outcome outcome = run_site(site, index, 2, false, stop.get_token());
  const Strings runs = index.runs();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0], "r");
  EXPECT_LE(runs.size(), 3u);
  // The other job may have been starting its run as the stop came: that
  // one at most.
  EXPECT_LE(after_stop.load(), 1);
  EXPECT_EQ(outcome.err, "");
}

// A dry run starts no index run, and names every gallery in walk order.
TEST(SiteRun, ADryRunRunsNothing) {
  Site site({"r", "r/a", "r/b"});
  FakeIndex index(site.dir.path());
  const Outcome outcome = run_site(site, index, 2, true);
  EXPECT_EQ(index.runs(), Strings{});
  EXPECT_EQ(outcome.out, site.dir / "r: to index\n" + site.dir / "r/a: to index\n" +
                             site.dir / "r/b: to index\n" +
                             "3 galleries to index, 0 renditions to make, 0 videos to make, 0 "
                             "copies to make, 0 case warnings, 0 failed "
                             "(1.0 s)\n");
  EXPECT_FALSE(exists(site.dir / "r/index.html"));
}

// A gallery's index run starts once its copies are made; a picture that
// fails is told before the gallery's block, and fails the gallery, which is
// indexed all the same.
TEST(SiteRun, CopiesBeforeTheIndexRun) {
  Site site({"r", "r/a"});
  write_file(site.dir / "r/one.jpg", copies::testing::fake_picture("jpeg", 400, 300));
  write_file(site.dir / "r/a/two.jpg", copies::testing::fake_picture("jpeg", 400, 300));
  write_file(site.dir / "r/a/bad.jpg", copies::testing::fake_picture("jpeg", 400, 300, "broken"));
  FakeIndex index(site.dir.path());
  index.on_start = [&](const std::string& gallery) -> std::optional<IndexRunResult> {
    const std::string copy = gallery == "r" ? "r/thumbs/one.jpg" : "r/a/thumbs/two.jpg";
    EXPECT_TRUE(exists(site.dir / copy)) << gallery << " ran before its copies were made";
    return std::nullopt;
  };
  copymaker::CopySettings settings;
  settings.sizes = {*copymaker::parse_copy_size("thumbs=h30").size};
  copies::testing::FakeImaging imaging;
  const Outcome outcome = run_site(site, index, 2, false, {}, &settings, &imaging);
  EXPECT_EQ(outcome.err, site.dir / "r/a/bad.jpg: broken picture\n");
  EXPECT_EQ(outcome.out,
            "2 galleries indexed, 0 renditions made, 0 videos made, 2 copies made, 0 case "
            "warnings, 1 failed (1.0 s)\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace ombrelta::site
