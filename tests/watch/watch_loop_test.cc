// The loop with the real source and walks on a real tree: a picture
// written into a gallery brings its update once it settles; what the update
// writes brings a look but no second update; the stop ends the loop.
#include "watch/watch_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/files.h"
#include "watch/held_tree.h"
#include "watch/inotify_source.h"
#include "watch/walker.h"

namespace ombrelta::watch {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;
using Strings = std::vector<std::string>;

// Carries out the orders on the loop's thread; an update writes its page
// and a copy as the programs do (a dot file renamed into place) and says
// which pictures of the gallery it saw.
class TreeExecutor final : public Executor {
 public:
  TreeExecutor(WatchLoop& loop, HeldTree& tree, Walker& walker)
      : loop_(loop), tree_(tree), walker_(walker) {}

  void start(const Order& order) override {
    const FolderId f = order.folder;
    switch (order.kind) {
      case Order::Kind::kWalkAll:
        loop_.post(walker_.walk_all());
        note("walk");
        break;
      case Order::Kind::kRescan: loop_.post(walker_.rescan(f)); break;
      case Order::Kind::kCheck:
        loop_.post(walker_.check(f));
        note("check " + std::string(tree_.name(f)));
        break;
      case Order::Kind::kForget: walker_.forget(f); break;
      case Order::Kind::kUpdate: update(f); break;
      default: break;
    }
  }

  // Waits until `done` holds for the log; false after a long while.
  bool wait_for(const std::function<bool(const Strings&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return done(log_); });
  }
  Strings log() {
    const std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  void note(const std::string& line) {
    const std::lock_guard lock(mutex_);
    log_.push_back(line);
    changed_.notify_all();
  }

  void update(FolderId g) {
    std::string why;
    const companion::UniqueFd dir = tree_.open(g, why);
    ASSERT_TRUE(dir) << why;
    std::string seen;
    for (const char* picture : {"a.jpg", "b.jpg"}) {
      struct stat st {};
      if (fstatat(dir.get(), picture, &st, 0) == 0) seen += std::string(" ") + picture;
    }
    const companion::UniqueFd thumbs = companion::open_subfolder(dir.get(), "thumbs");
    for (const auto& [folder, name] :
         {std::pair{dir.get(), "index.html"}, std::pair{thumbs.get(), "a.jpg"}}) {
      const companion::UniqueFd file(
          openat(folder, ".ombrelta-page-00000000-00000000", O_WRONLY | O_CREAT | O_TRUNC, 0644));
      ASSERT_TRUE(companion::write_all(file.get(), "made"));
      ASSERT_EQ(renameat(folder, ".ombrelta-page-00000000-00000000", folder, name), 0);
    }
    Updated updated{g, {}};
    updated.outcome.indexed = true;
    const FolderId thumbs_id = *tree_.child(g, "thumbs");
    updated.outcome.written.emplace_back(thumbs_id, "a.jpg");
    for (const FolderId f : {g, thumbs_id}) {
      updated.outcome.states.emplace_back(f, walker_.check(f).state.value());
    }
    loop_.post(updated);
    note("update " + std::string(tree_.name(g)) + seen);
  }

  WatchLoop& loop_;
  HeldTree& tree_;
  Walker& walker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Strings log_;
};

std::size_t count(const Strings& log, const std::string& line) {
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

TEST(WatchLoop, APictureBringsOneUpdateAndTheUpdatesOwnWritesNone) {
  TempDir dir;
  const std::string r = dir / "r";
  write_file(r + "/g/index.txt", "G\n");
  make_dir(r + "/g/thumbs");
  InotifySource source;
  struct stat st {};
  ASSERT_EQ(stat(r.c_str(), &st), 0);
  HeldTree tree(companion::open_folder(r), st, r);
  Walker walker(tree, source, {"thumbs"});
  PlanSettings settings;
  settings.settle = std::chrono::milliseconds(100);
  Plan plan(settings, source.now());
  WatchLoop loop(source, plan);
  TreeExecutor executor(loop, tree, walker);
  std::stop_source stop;
  std::thread thread([&] { loop.run(executor, stop.get_token()); });

  ASSERT_TRUE(executor.wait_for([](const Strings& log) { return count(log, "walk") == 1; }));
  write_file(r + "/g/a.jpg", "a");
  ASSERT_TRUE(
      executor.wait_for([](const Strings& log) { return count(log, "update g a.jpg") == 1; }));
  // The page and the copy it wrote are looked at, and found its own.
  ASSERT_TRUE(executor.wait_for([](const Strings& log) {
    return count(log, "check g") == 2 && count(log, "check thumbs") == 1;
  }));
  write_file(r + "/g/b.jpg", "b");
  ASSERT_TRUE(executor.wait_for([](const Strings& log) {
    return std::count_if(log.begin(), log.end(),
                         [](const auto& l) { return l.starts_with("update"); }) == 2;
  }));
  stop.request_stop();
  thread.join();
  Strings updates;
  for (const std::string& line : executor.log()) {
    if (line.starts_with("update")) updates.push_back(line);
  }
  // The second update is the one for b.jpg, not one for its own writes.
  EXPECT_EQ(updates, (Strings{"update g a.jpg", "update g a.jpg b.jpg"}));
}

}  // namespace
}  // namespace ombrelta::watch
