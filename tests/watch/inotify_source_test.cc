// The inotify source on real folders: the events of a folder watched by its
// descriptor, a folder that goes, the queue's overflow, and waits that end
// on a wake or the stop.
#include "watch/inotify_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace ombrelta::watch {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string described(const Event& event) {
  if (const auto* name = std::get_if<NameEvent>(&event)) {
    return std::to_string(name->folder) + " " + name->name + (name->is_folder ? "/" : "");
  }
  if (const auto* gone = std::get_if<FolderGone>(&event)) {
    return std::to_string(gone->folder) + " gone";
  }
  return "overflow";
}

// The events waiting now, each once, in order.
Strings drained(InotifySource& source) {
  std::vector<Event> events;
  while (source.wait(source.now(), {}, events) && !events.empty()) {
    Strings lines;
    for (const Event& e : events) {
      std::string line = described(e);
      if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
  }
  return {};
}

class WatchInotify : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(source_.ready(why)) << why;
    make_dir(dir_ / "g");
    // Held only while its watch is added, as the walk does: the kernel
    // tells of a removed folder when nothing holds it open any more.
    const companion::UniqueFd held = companion::open_folder(dir_ / "g");
    ASSERT_EQ(source_.add(7, held.get()), Watches::Added::kWatched);
  }

  TempDir dir_;
  InotifySource source_;
};

TEST_F(WatchInotify, SeesWhatChangesTheNamesOfAFolder) {
  const std::string g = dir_ / "g";
  write_file(g + "/a.jpg", "picture");
  fs::rename(g + "/a.jpg", g + "/b.jpg");
  fs::permissions(g + "/b.jpg", fs::perms::owner_read);
  make_dir(g + "/sub");
  fs::remove(g + "/b.jpg");
  // Created, written, closed; moved out and in; attributes; a folder; removed.
  EXPECT_EQ(drained(source_), (Strings{"7 a.jpg", "7 b.jpg", "7 sub/", "7 b.jpg"}));
  // Nothing in a subfolder: it has a watch of its own.
  write_file(g + "/sub/c.jpg", "x");
  EXPECT_EQ(drained(source_), Strings{});
}

TEST_F(WatchInotify, FollowsTheFolderItHoldsNotItsPath) {
  const std::string g = dir_ / "g";
  fs::rename(g, dir_ / "elsewhere");
  make_dir(g);
  drained(source_);
  write_file(g + "/new.jpg", "x");
  write_file(dir_ / "elsewhere/moved.jpg", "x");
  EXPECT_EQ(drained(source_), Strings{"7 moved.jpg"});
}

TEST_F(WatchInotify, AFolderRemovedIsGoneAndItsWatchWithIt) {
  fs::remove(dir_ / "g");
  const Strings events = drained(source_);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "7 gone");
  // A removed watch tells nothing more.
  make_dir(dir_ / "h");
  ASSERT_EQ(source_.add(8, companion::open_folder(dir_ / "h").get()), Watches::Added::kWatched);
  source_.remove(8);
  write_file(dir_ / "h/x.jpg", "x");
  EXPECT_EQ(drained(source_), Strings{});
}

TEST_F(WatchInotify, SaysWhenEventsWereLost) {
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  limit_file >> limit;
  if (limit <= 0 || limit > 100000) GTEST_SKIP() << "queue limit " << limit;
  // Names made and removed faster than they are read.
  const std::string g = dir_ / "g";
  for (long i = 0; i < limit / 2 + 10; ++i) {
    const std::string name = g + "/f" + std::to_string(i);
    write_file(name, "");
    fs::remove(name);
  }
  const Strings events = drained(source_);
  EXPECT_NE(std::find(events.begin(), events.end(), "overflow"), events.end());
}

TEST_F(WatchInotify, AWaitEndsOnTheStopOrAWakeAndOtherwiseAtItsDeadline) {
  std::vector<Event> events;
  // Its deadline.
  EXPECT_TRUE(source_.wait(source_.now() + std::chrono::milliseconds(20), {}, events));
  EXPECT_TRUE(events.empty());
  // A wake from another thread, with no deadline.
  std::thread waker([&] { source_.wake(); });
  EXPECT_TRUE(source_.wait(std::nullopt, {}, events));
  waker.join();
  // The stop, with no deadline.
  std::stop_source stop;
  std::thread stopper([&] { stop.request_stop(); });
  EXPECT_FALSE(source_.wait(std::nullopt, stop.get_token(), events));
  stopper.join();
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace ombrelta::watch
