// The order of the index runs over a tree: what may start when, and which
// galleries get a second pass.
#include "site/schedule.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ombrelta::site {
namespace {

using Pass = Schedule::Pass;
using Job = Schedule::Job;
using Strings = std::vector<std::string>;

// A tree by names: "a" the root, "a/b" a gallery in it; "a/b!" a gallery
// in a read-only folder, whose pages "a" does not list. The folder above a
// gallery may be no gallery ("x" absent, "x/y" given).
struct Tree {
  Strings given;
  Strings names;
  std::vector<Gallery> galleries;
  explicit Tree(const Strings& given) : given(given) {
    for (const std::string& text : given) {
      const bool unlisted = text.ends_with('!');
      const std::string name = unlisted ? text.substr(0, text.size() - 1) : text;
      Gallery gallery;
      gallery.shown = name;
      const std::size_t slash = name.rfind('/');
      for (std::size_t p = 0; slash != std::string::npos && p < names.size(); ++p) {
        if (names[p] == name.substr(0, slash)) {
          gallery.parent = p;
          gallery.listed_by_parent = !unlisted;
        }
      }
      names.push_back(name);
      galleries.push_back(std::move(gallery));
    }
  }
};

// Runs a schedule with `workers` runs at once, each started job ending in
// the order started; returns "name" for each first run and "name+" for
// each second pass, in the order started. `failing` first runs fail.
Strings simulate(const Tree& given, std::size_t workers, const std::set<std::string>& failing = {},
                 const Strings& copies_order = {}) {
  Tree tree(given.given);
  Schedule schedule(tree.galleries);
  std::deque<std::string> copies(copies_order.begin(), copies_order.end());
  if (copies.empty()) {
    for (std::size_t g = 0; g < tree.names.size(); ++g) schedule.copies_done(g);
  }
  const auto index_of = [&](const std::string& name) {
    for (std::size_t g = 0; g < tree.names.size(); ++g)
      if (tree.names[g] == name) return g;
    ADD_FAILURE() << "no gallery " << name;
    return std::size_t{0};
  };
  Strings started;
  std::deque<Job> running;
  std::set<std::size_t> busy;
  while (!schedule.all_done()) {
    while (running.size() < workers) {
      const auto job = schedule.next();
      if (!job) break;
      EXPECT_TRUE(busy.insert(job->gallery).second) << "two runs of " << tree.names[job->gallery];
      started.push_back(tree.names[job->gallery] + (job->pass == Pass::kSecond ? "+" : ""));
      running.push_back(*job);
    }
    if (running.empty()) {
      // Nothing ready: the copies of the next gallery are done.
      if (copies.empty()) {
        ADD_FAILURE() << "the schedule is stuck after " << ::testing::PrintToString(started);
        break;
      }
      schedule.copies_done(index_of(copies.front()));
      copies.pop_front();
      continue;
    }
    const Job job = running.front();
    running.pop_front();
    busy.erase(job.gallery);
    schedule.finished(job,
                      !(job.pass == Pass::kFirst && failing.contains(tree.names[job.gallery])));
  }
  return started;
}

TEST(Schedule, ParentsFirstNearestTheRootFirstThenSecondPasses) {
  const Tree tree({"r", "r/a", "r/a/x", "r/a/y", "r/b", "r/b/z", "r/c"});
  // One at a time: level by level; a gallery's second pass as soon as every
  // gallery in its folder had its first run, before other first runs.
  EXPECT_EQ(simulate(tree, 1), (Strings{"r", "r/a", "r/b", "r/c", "r+", "r/c+", "r/a/x", "r/a/x+",
                                        "r/a/y", "r/a+", "r/a/y+", "r/b/z", "r/b+", "r/b/z+"}));
  EXPECT_EQ(simulate(tree, 3), (Strings{"r", "r/a", "r/b", "r/c", "r/a/x", "r/a/y", "r+", "r/a/x+",
                                        "r/a+", "r/a/y+", "r/c+", "r/b/z", "r/b+", "r/b/z+"}));
}

// A gallery whose first run failed gets no second pass, and its galleries
// still run; a gallery with no gallery around it runs once.
TEST(Schedule, FailedAndLoneGalleriesRunOnce) {
  EXPECT_EQ(simulate(Tree({"r", "r/a", "r/a/x"}), 2, {"r/a"}),
            (Strings{"r", "r/a", "r+", "r/a/x", "r/a/x+"}));
  EXPECT_EQ(simulate(Tree({"p/q", "s/t"}), 2), (Strings{"p/q", "s/t"}));
}

// The gallery in a read-only folder waits for the first run above it (its
// table lists the page there), but the gallery above does not wait for it:
// its table does not list that folder.
TEST(Schedule, AGalleryTheParentDoesNotListWaitsButIsNotWaitedFor) {
  EXPECT_EQ(simulate(Tree({"r", "r/a!", "r/b"}), 1, {}, {"r", "r/b", "r/a"}),
            (Strings{"r", "r/b", "r+", "r/b+", "r/a", "r/a+"}));
  Tree two({"r", "r/a!"});
  Schedule schedule(two.galleries);
  EXPECT_EQ(schedule.neighbours(0), std::vector<std::size_t>{});
  EXPECT_EQ(schedule.neighbours(1), std::vector<std::size_t>{0});
}

// A gallery starts only once its copies are made, and its parent's first
// run is done; the runs of galleries whose copies are done go on meanwhile.
TEST(Schedule, AFirstRunWaitsForItsCopies) {
  const Tree tree({"r", "r/a", "r/b"});
  EXPECT_EQ(simulate(tree, 2, {}, {"r/b", "r", "r/a"}),
            (Strings{"r", "r/b", "r/b+", "r/a", "r+", "r/a+"}));
}

// What the runs wait for: a job ready to start, or all done.
TEST(Schedule, ReadyOnlyWhileAJobWaitsToStart) {
  Tree two({"r", "r/a"});
  Schedule schedule(two.galleries);
  EXPECT_FALSE(schedule.ready());
  schedule.copies_done(0);
  schedule.copies_done(1);
  EXPECT_TRUE(schedule.ready());
  const auto first = schedule.next();
  ASSERT_TRUE(first);
  EXPECT_FALSE(schedule.ready());  // r/a waits for the first run of r
  EXPECT_FALSE(schedule.all_done());
  schedule.finished(*first, true);
  EXPECT_TRUE(schedule.ready());
  EXPECT_FALSE(schedule.all_done());
}

}  // namespace
}  // namespace ombrelta::site
