#pragma once

#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "watch/event_source.h"
#include "watch/plan.h"

namespace ombrelta::watch {

// What an ordered look found: none when the folder could not be reached
// (removed, or replaced since it was walked).
struct Checked {
  FolderId folder = 0;
  std::optional<FolderState> state;
};

// A folder that could not be looked into, for the messages.
struct WalkProblem {
  std::string shown;
  std::string text;
  friend bool operator==(const WalkProblem&, const WalkProblem&) = default;
};

// What a rescan of a folder, or a walk of the whole tree, found: the new
// folders (each after the folder above it), the folders gone, and for a
// whole walk the state of every folder already known.
struct Rescanned {
  FolderId folder = 0;
  bool whole = false;
  std::vector<FoundFolder> found;
  std::vector<FolderId> lost;
  std::vector<std::pair<FolderId, FolderState>> seen;
  std::vector<WalkProblem> problems;
};

struct Updated {
  FolderId gallery = 0;
  UpdateOutcome outcome;
};

// The whole tree's pass ended (each gallery it was done with was posted as
// Updated before).
struct PassEnded {};

using Outcome = std::variant<Checked, Rescanned, Updated, PassEnded>;

// Carries out the plan's orders, on this thread or another, and posts
// each outcome to the loop when it is done (a forget or a notice has none).
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void start(const Order& order) = 0;
};

// The watch's one thread of decisions: events and outcomes go into the
// plan, its orders out to the executor, and in between it waits for the
// next event, outcome or deadline.
class WatchLoop {
 public:
  WatchLoop(EventSource& source, Plan& plan) : source_(source), plan_(plan) {}

  // From any thread.
  void post(Outcome outcome);
  // Has the whole tree walked again (a hangup); from any thread.
  void walk_again();

  // Until the stop is requested (or the source has nothing more).
  void run(Executor& executor, std::stop_token stop);

 private:
  void apply(Outcome& outcome, Time now);
  void apply(const Event& event, Time now);

  EventSource& source_;
  Plan& plan_;
  std::mutex mutex_;
  std::vector<Outcome> posted_;
  bool walk_again_ = false;
};

}  // namespace ombrelta::watch
