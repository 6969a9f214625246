// The watch's decisions on a fake tree and clock: when a change settles
// into an update, which galleries it concerns, its own writes, neighbours,
// lost events, folders without a watch, floods and parallel updates.
#include "watch/plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_watch.h"

namespace ombrelta::watch {
namespace {

using testing::Simulation;
using Lines = std::vector<std::string>;

// The gallery g in r, with its copy folder thumbs.
void plain_tree_below(Simulation& sim) {
  sim.world.folder("r/g", true);
  sim.world.folder("r/g/thumbs", false);
}

// r (no gallery) holding the gallery g, with its copy folder thumbs.
void plain_tree(Simulation& sim) {
  sim.world.folder("r", false);
  plain_tree_below(sim);
}

TEST(WatchPlan, AnUpdateWaitsUntilItsGalleryHasSettled) {
  struct Case {
    std::vector<double> writes;
    Lines updates;
  };
  const Case cases[] = {
      {{1.0}, {"3.000 update r/g"}},
      // A burst: each change moves the look on.
      {{1.0, 2.5, 4.0}, {"6.000 update r/g"}},
      // Two bursts further apart than the settle time.
      {{1.0, 5.5}, {"3.000 update r/g", "7.500 update r/g"}},
  };
  for (const Case& c : cases) {
    Simulation sim(100);
    plain_tree(sim);
    for (const double t : c.writes) sim.world.write(t, "r/g/a.jpg");
    sim.run();
    EXPECT_EQ(sim.world.log_of("update"), c.updates) << ::testing::PrintToString(c.writes);
  }
}

TEST(WatchPlan, FiftyPicturesCopiedInAtOnceGiveOneUpdate) {
  Simulation sim(100);
  plain_tree(sim);
  for (int i = 0; i < 50; ++i)
    sim.world.write(1.0 + i * 0.01, "r/g/p" + std::to_string(i) + ".jpg");
  sim.run();
  EXPECT_EQ(sim.world.log_of("update"), Lines{"3.490 update r/g"});
  EXPECT_EQ(sim.world.log_of("check"), Lines{"3.490 check r/g"});
}

TEST(WatchPlan, ItsOwnWritesCauseNoUpdateButAnotherUsersChangeOfThemDoes) {
  for (const bool late : {false, true}) {
    Simulation sim(100);
    plain_tree(sim);
    sim.world.copies_of("r/g", {"a.jpg", "b.jpg"});
    sim.world.late_events = late;
    sim.world.write(1.0, "r/g/a.jpg");
    // Later, another user replaces a copy the update made.
    sim.world.write(20.0, "r/g/thumbs/a.jpg");
    sim.run();
    EXPECT_EQ(sim.world.log_of("update"), (Lines{"3.000 update r/g", "22.000 update r/g"}))
        << (late ? "own events after the update" : "own events during the update");
  }
}

TEST(WatchPlan, AChangeDuringAnUpdateCountsUnlessTheUpdateWroteThatName) {
  struct Case {
    std::string written_meanwhile;
    Lines updates;
  };
  const Case cases[] = {
      // A picture the update knew nothing of: the gallery again, once settled.
      {"r/g/new.jpg", {"3.000 update r/g", "5.500 update r/g"}},
      {"r/g/index.txt", {"3.000 update r/g", "5.500 update r/g"}},
      // Its own pages and copies.
      {"r/g/index.html", {"3.000 update r/g"}},
      {"r/g/thumbs/a.jpg", {"3.000 update r/g"}},
  };
  for (const Case& c : cases) {
    Simulation sim(100);
    plain_tree(sim);
    sim.world.copies_of("r/g", {"a.jpg"});
    sim.world.write(1.0, "r/g/a.jpg");
    sim.world.write(3.5, c.written_meanwhile);  // the update runs from 3 to 4
    sim.run();
    EXPECT_EQ(sim.world.log_of("update"), c.updates) << c.written_meanwhile;
  }
}

// A large gallery's update writes a copy of each picture and a slideshow
// page each: all its own, however many.
TEST(WatchPlan, AnUpdateWritingThousandsOfNamesIsTakenForItsOwnAndAnotherChangeStillCounts) {
  struct Case {
    std::string written_meanwhile;
    Lines updates;
  };
  const Case cases[] = {
      {"", {"3.000 update r/g"}},
      {"r/g/new.jpg", {"3.000 update r/g", "5.500 update r/g"}},
      {"r/g/thumbs/not-a-copy-it-made.jpg", {"3.000 update r/g", "5.500 update r/g"}},
  };
  for (const Case& c : cases) {
    Simulation sim(100);
    plain_tree(sim);
    std::vector<std::string> copies;
    for (int i = 0; i < 3000; ++i) copies.push_back("p" + std::to_string(i) + ".jpg");
    sim.world.copies_of("r/g", copies);
    sim.world.write(1.0, "r/g/a.jpg");
    if (!c.written_meanwhile.empty()) sim.world.write(3.5, c.written_meanwhile);
    sim.run();
    EXPECT_EQ(sim.world.log_of("update"), c.updates) << c.written_meanwhile;
    EXPECT_EQ(sim.plan.held_names(), 0u);
  }
}

// The whole tree's pass, after the first walk: every gallery is taken as
// being updated by it, and what others change meanwhile counts once the
// pass is done with that gallery.
TEST(WatchPlan, TheFirstPassHoldsEveryGalleryUntilItIsDoneWithIt) {
  struct Case {
    std::string what;
    std::string written_meanwhile;  // at 1 s
    std::set<std::string> passed_over;
    Lines log;
  };
  const Case cases[] = {
      {"nothing else", "", {}, {"0.000 walk r", "0.000 pass r", "10.000 pass-ended r"}},
      // Settled long before the pass ends: updated once it does, no sooner.
      {"a new picture",
       "r/g/new.jpg",
       {},
       {"0.000 walk r", "0.000 pass r", "10.000 pass-ended r", "10.000 check r/g",
        "10.000 update r/g"}},
      {"a copy the pass made",
       "r/g/thumbs/a.jpg",
       {},
       {"0.000 walk r", "0.000 pass r", "10.000 pass-ended r"}},
      // A gallery the pass did not report: every change seen there counts,
      // its pages for the table above too.
      {"a gallery passed over",
       "",
       {"r/g"},
       {"0.000 walk r", "0.000 pass r", "10.000 pass-ended r", "10.000 check r/g",
        "10.000 check r/g/thumbs", "10.000 update r", "11.000 update r/g"}},
  };
  for (const Case& c : cases) {
    PlanSettings settings;
    settings.first_pass = true;
    Simulation sim(100, settings);
    sim.world.folder("r", true);
    plain_tree_below(sim);
    sim.world.copies_of("r/g", {"a.jpg"});
    sim.world.pass_seconds = 10;
    sim.world.pass_skips = c.passed_over;
    if (!c.written_meanwhile.empty()) sim.world.write(1.0, c.written_meanwhile);
    sim.run();
    EXPECT_EQ(sim.world.log, c.log) << c.what;
    EXPECT_FALSE(sim.plan.pass_running());
    EXPECT_EQ(sim.plan.held_names(), 0u);
  }
}

TEST(WatchPlan, AChangeStillSettlingWhenAnUpdateStartsIsNotTakenForItsOwn) {
  Simulation sim(100);
  sim.world.folder("r", true);
  sim.world.folder("r/a", true);
  sim.world.folder("r/a/b", true);
  sim.world.page_changes("r/a/b", 1);
  sim.world.write(1.0, "r/a/b/x.jpg");
  // A page added to r/a while it settles; r/a starts at 4 as b's neighbour,
  // and the state it leaves holds the page: the tables around r/a must
  // still list it.
  sim.world.write(3.5, "r/a/about.html");
  sim.run();
  EXPECT_EQ(sim.world.log_of("update"),
            (Lines{"3.000 update r/a/b", "4.000 update r/a", "5.500 update r", "6.500 update r/a",
                   "7.500 update r/a/b"}));
}

TEST(WatchPlan, NeighboursAreUpdatedAfterAGalleryWhosePageAppearedOrChangedItsTitle) {
  for (const bool page_changed : {false, true}) {
    Simulation sim(100);
    sim.world.folder("r", true);
    sim.world.folder("r/a", true);
    sim.world.folder("r/a/b", true);
    sim.world.folder("r/c", true);
    sim.world.page_changes("r/a", page_changed ? 1 : 0);
    sim.world.write(1.0, "r/a/x.jpg");
    sim.run();
    const Lines expected = page_changed
                               ? Lines{"3.000 update r/a", "4.000 update r", "5.000 update r/a/b"}
                               : Lines{"3.000 update r/a"};
    EXPECT_EQ(sim.world.log_of("update"), expected);
  }
}

TEST(WatchPlan, AChangeConcernsTheGalleriesWhosePagesReadIt) {
  struct Case {
    std::string path;
    Lines updates;
  };
  const Case cases[] = {
      // A copy deleted or replaced: the gallery whose copy it is.
      {"r/g/thumbs/a.jpg", {"3.000 update r/g"}},
      // A document: its own gallery only.
      {"r/g/notes.txt", {"3.000 update r/g"}},
      // A page: the tables of the folder above and of the folders in it.
      {"r/p/about.html", {"3.000 update r", "4.000 update r/p/c"}},
      // A picture in a plain folder may be a copy for the gallery above.
      {"r/p/x.jpg", {"3.000 update r"}},
      // A sub-gallery's picture is its own.
      {"r/p/c/x.jpg", {"3.000 update r/p/c"}},
      // The programs' own unfinished and fact files are no change.
      {"r/g/.ombrelta-page-0123abcd-0123abcd", {}},
      {"r/g/thumbs/.ombrelta-copies", {}},
  };
  for (const Case& c : cases) {
    Simulation sim(100);
    sim.world.folder("r", true);
    sim.world.folder("r/g", true);
    sim.world.folder("r/g/thumbs", false);
    sim.world.folder("r/p", false);
    sim.world.folder("r/p/c", true);
    sim.world.write(1.0, c.path);
    sim.run();
    EXPECT_EQ(sim.world.log_of("update"), c.updates) << c.path;
  }
}

TEST(WatchPlan, GalleriesComeAndGoWithTheirIndexText) {
  Simulation sim(100);
  sim.world.folder("r", false);
  sim.world.folder("r/g", true);
  sim.world.folder("r/h", false);
  sim.world.remove(1.0, "r/g/index.txt");
  sim.world.write(1.0, "r/h/index.txt");
  sim.world.write(10.0, "r/g/a.jpg");  // no gallery now
  sim.run();
  EXPECT_EQ(sim.world.log_of("update"), Lines{"3.000 update r/h"});
}

TEST(WatchPlan, ANewFolderIsWalkedAndAGoneOneForgotten) {
  Simulation sim(100);
  sim.world.folder("r", true);
  const FolderId g = sim.world.folder("r/g", true);
  const FolderId thumbs = sim.world.folder("r/g/thumbs", false);
  sim.world.page_changes("r/n", 1);
  sim.world.make_folder(1.0, "r/n", true);
  sim.world.remove(20.0, "r/g");
  sim.run();
  EXPECT_EQ(sim.world.log_of("rescan"), (Lines{"3.000 rescan r", "22.000 rescan r"}));
  // The new gallery once it settles, and the table above it when its page
  // appears; the table again when a gallery goes.
  EXPECT_EQ(sim.world.log_of("update"),
            (Lines{"3.000 update r", "5.000 update r/n", "6.000 update r", "22.000 update r"}));
  EXPECT_EQ(sim.world.forgotten, (std::set<FolderId>{g, thumbs}));
}

// Events lost, or a walk asked for (a hangup: the mounts changed).
TEST(WatchPlan, LostEventsOrAHangupWalkTheTreeAndUpdateOnlyWhatChanged) {
  for (const bool hangup : {false, true}) {
    Simulation sim(100);
    sim.world.folder("r", false);
    sim.world.folder("r/g1", true);
    sim.world.folder("r/g2", true);
    sim.world.write_unseen(4.0, "r/g1/a.jpg");
    if (hangup) {
      sim.source.schedule(testing::at(5.0), [&](std::vector<Event>&) { sim.loop.walk_again(); });
    } else {
      sim.world.overflow(5.0);
    }
    sim.run();
    EXPECT_EQ(sim.world.log_of("walk"), (Lines{"0.000 walk r", "5.000 walk r"})) << hangup;
    EXPECT_EQ(sim.world.log_of("update"), Lines{"5.000 update r/g1"}) << hangup;
  }
}

TEST(WatchPlan, FoldersWithoutAWatchAreLookedAtEachInterval) {
  struct Case {
    Watching watching;
    Lines said;
  };
  const Case cases[] = {
      {Watching::kUnwatched, {"0.000 say-unwatched r/u", "0.000 say-unwatched r/v"}},
      {Watching::kRemote, {"0.000 say-remote r/u"}},
  };
  for (const Case& c : cases) {
    Simulation sim(150);
    sim.world.folder("r", false);
    sim.world.folder("r/g", true);
    sim.world.folder("r/u", true, c.watching);
    sim.world.folder("r/v", true, c.watching);
    sim.world.write_unseen(10.0, "r/u/a.jpg");
    sim.world.write(10.0, "r/g/a.jpg");  // a watched folder: at once
    sim.run();
    // Said once, whatever the number of such folders.
    EXPECT_EQ(sim.world.log_of("say-unwatched").size() + sim.world.log_of("say-remote").size(), 1u);
    EXPECT_EQ(sim.world.log_of("update"), (Lines{"12.000 update r/g", "60.000 update r/u"}));
    Lines looks_at_v;
    for (const std::string& line : sim.world.log_of("check")) {
      if (line.ends_with(" r/v")) looks_at_v.push_back(line);
    }
    EXPECT_EQ(looks_at_v, (Lines{"60.000 check r/v", "120.000 check r/v"}));
  }
}

TEST(WatchPlan, AWatchedTreeAtRestIsNeverLookedAt) {
  Simulation sim(1000);
  plain_tree(sim);
  sim.world.write(1.0, "r/g/a.jpg");
  sim.run();
  EXPECT_EQ(sim.world.log, (Lines{"0.000 walk r", "3.000 check r/g", "3.000 update r/g"}));
  // Nothing due: the loop waits for events only.
  EXPECT_EQ(sim.plan.next_deadline(), std::nullopt);
}

TEST(WatchPlan, AFloodInOneGalleryDelaysOnlyThatGallery) {
  PlanSettings settings;
  settings.longest_wait = std::chrono::seconds(15);
  Simulation sim(100, settings);
  sim.world.folder("r", false);
  sim.world.folder("r/busy", true);
  sim.world.folder("r/calm", true);
  for (int i = 0; i < 300; ++i) sim.world.write(1.0 + i * 0.1, "r/busy/f.jpg");  // to 30.9 s
  sim.world.write(2.0, "r/calm/a.jpg");
  sim.run();
  // The calm gallery within its settle time; the busy one each longest
  // wait while its flood goes on (from its first change after the last
  // update began), and no more once an update began after the flood ended.
  EXPECT_EQ(sim.world.log_of("update"),
            (Lines{"4.000 update r/calm", "16.000 update r/busy", "31.100 update r/busy"}));
}

TEST(WatchPlan, KeepsOneEntryPerFolderWhateverTheEvents) {
  Plan plan(PlanSettings{}, testing::at(0));
  plan.found({0, std::nullopt, {}, Watching::kWatched}, testing::at(0));
  FolderState gallery;
  gallery.gallery = true;
  for (FolderId f = 1; f <= 3; ++f) plan.found({f, 0, gallery, Watching::kWatched}, testing::at(0));
  ASSERT_EQ(plan.orders(testing::at(0)).front().kind, Order::Kind::kWalkAll);
  plan.walked_all(testing::at(0));
  for (int i = 0; i < 100000; ++i) {
    const auto now = testing::at(i * 0.001);
    plan.changed(1 + i % 3, "p" + std::to_string(i) + ".jpg", i % 7 == 0, now);
  }
  EXPECT_EQ(plan.entries(), 3u);
}

TEST(WatchPlan, UpdatesRunUpToTheJobsAndNeverTwiceInOneGalleryAtOnce) {
  PlanSettings settings;
  settings.jobs = 2;
  Simulation sim(100, settings);
  sim.world.folder("r", false);
  for (const char* g : {"r/g1", "r/g2", "r/g3", "r/g4"}) {
    sim.world.folder(g, true);
    sim.world.write(1.0, std::string(g) + "/a.jpg");
  }
  // g1 changes again while its update runs, and is wanted again meanwhile.
  sim.world.write(3.2, "r/g1/b.jpg");
  sim.run();
  EXPECT_EQ(sim.world.most_running, 2u);
  EXPECT_EQ(sim.world.log_of("update"),
            (Lines{"3.000 update r/g1", "3.000 update r/g2", "4.000 update r/g3",
                   "4.000 update r/g4", "5.200 update r/g1"}));
  EXPECT_EQ(std::count_if(sim.world.log.begin(), sim.world.log.end(),
                          [](const std::string& l) { return l.starts_with("two updates"); }),
            0);
}

}  // namespace
}  // namespace ombrelta::watch
