#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "watch/event_source.h"
#include "watch/plan.h"
#include "watch/watch_loop.h"

namespace ombrelta::watch::testing {

// Seconds after the start of a simulation.
Time at(double seconds);
double seconds_of(Time time);

// An event source on a clock of its own: scripted actions run at their
// times, and a wait with nothing scripted before its end moves the clock
// to that end. The simulation ends at `end`.
class FakeSource final : public EventSource {
 public:
  explicit FakeSource(double end) : end_(at(end)) {}

  void schedule(Time when, std::function<void(std::vector<Event>&)> action);

  bool wait(std::optional<Time> until, std::stop_token stop, std::vector<Event>& events) override;
  void wake() override { woken_ = true; }
  Time now() const override { return now_; }

 private:
  Time now_ = at(0);
  Time end_;
  bool woken_ = false;
  std::multimap<Time, std::function<void(std::vector<Event>&)>> script_;
};

// A tree of folders in memory, their states changed by the script and by
// the updates, and an executor that carries out the plan's orders on it:
// looks and walks answer at once; an update takes `update_seconds`, writes
// its pages (and, when asked, copies) halfway, and ends reporting them. It
// keeps a log of what it was ordered, for the tests to compare:
// "3.000 update g", "3.000 check g", "0.000 walk", "0.000 pass".
class FakeWorld final : public Executor {
 public:
  FakeWorld(FakeSource& source, double end) : source_(source), end_(end) {}
  void attach(WatchLoop& loop) { loop_ = &loop; }

  // The tree before the start: `parent` empty for the root.
  FolderId folder(const std::string& path, bool gallery, Watching watching = Watching::kWatched);

  // Scripted changes by another user at `time`: each changes the folder's
  // state and, unless the folder is unwatched, gives its event.
  void write(double time, const std::string& path);   // "g/a.jpg"
  void remove(double time, const std::string& path);  // a file, or a folder and all in it
  void make_folder(double time, const std::string& path, bool gallery);
  void overflow(double time);
  // Changes with no event (as events lost, or another machine's writes).
  void write_unseen(double time, const std::string& path);

  // What the updates do: the copies they write (into "thumbs" when the
  // gallery has that folder), how long they take, whether their page
  // appears or changes its title.
  void copies_of(const std::string& gallery, std::vector<std::string> names);
  void page_changes(const std::string& gallery, int times);
  double update_seconds = 1.0;
  // The whole tree's pass, when the plan orders it: how long it takes, and
  // the galleries it writes in but does not report.
  double pass_seconds = 2.0;
  std::set<std::string> pass_skips;
  // Own events that reach the watch after the update has ended.
  bool late_events = false;

  void start(const Order& order) override;

  std::vector<std::string> log;
  std::vector<std::string> log_of(const std::string& kind) const;
  std::size_t running_now = 0;
  std::size_t most_running = 0;
  std::set<FolderId> forgotten;

 private:
  struct Folder {
    std::string path;
    std::optional<FolderId> parent;
    FolderState state;
    Watching watching = Watching::kWatched;
    bool exists = true;
    bool known = false;  // reported to the plan
    bool running = false;
  };

  std::optional<FolderId> find(const std::string& path) const;
  void bump(FolderId folder, const std::string& name, bool is_folder);
  void event(std::vector<Event>& events, FolderId folder, const std::string& name,
             bool is_folder) const;
  void note(const std::string& what, FolderId folder);
  FoundFolder found(FolderId folder) const;
  Rescanned rescan(FolderId folder, bool whole);
  // What an update of `gallery` writes; its outcome without the states.
  std::vector<std::pair<FolderId, std::string>> writes_of(FolderId gallery, UpdateOutcome& outcome);
  // Writes halfway through `seconds`, then reports each gallery with the
  // states it left, and calls `ended`.
  void write_then_report(double seconds, std::vector<FolderId> galleries,
                         std::vector<UpdateOutcome> outcomes,
                         std::vector<std::pair<FolderId, std::string>> writes,
                         std::function<void()> ended);
  void update(FolderId gallery);
  void pass();

  FakeSource& source_;
  double end_;
  WatchLoop* loop_ = nullptr;
  std::vector<Folder> folders_;
  std::map<std::string, std::vector<std::string>> copies_;
  std::map<std::string, int> page_changes_;
  std::uint64_t stamp_ = 0;
};

// A plan, a loop, a fake source and world, run to the end.
struct Simulation {
  explicit Simulation(double end, PlanSettings settings = {});
  void run();

  FakeSource source;
  FakeWorld world;
  Plan plan;
  WatchLoop loop;
};

}  // namespace ombrelta::watch::testing
