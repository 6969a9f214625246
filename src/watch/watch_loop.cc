// The loop between the events, the plan and the work it orders.
#include "watch/watch_loop.h"

namespace ombrelta::watch {

// The outcome is queued under the mutex, and the source is woken so that a wait in run() returns
// to apply it.
void WatchLoop::post(Outcome outcome) {
  {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(outcome));
  }
  source_.wake();
}

void WatchLoop::walk_again() {
  {
    const std::lock_guard lock(mutex_);
    walk_again_ = true;
  }
  source_.wake();
}

void WatchLoop::apply(Outcome& outcome, Time now) {
  if (auto* checked = std::get_if<Checked>(&outcome)) {
    plan_.checked(checked->folder, checked->state, now);
  } else if (auto* rescanned = std::get_if<Rescanned>(&outcome)) {
    // Lost folders are applied before found ones, and both before the states that were seen. The
    // plan is told the rescan or walk is done only after it holds every change.
    for (const FolderId f : rescanned->lost) plan_.lost(f);
    for (const FoundFolder& f : rescanned->found) plan_.found(f, now);
    for (const auto& [f, state] : rescanned->seen) plan_.checked(f, state, now);
    if (rescanned->whole) {
      plan_.walked_all(now);
    } else {
      plan_.rescanned(rescanned->folder, now);
    }
  } else if (auto* updated = std::get_if<Updated>(&outcome)) {
    plan_.updated(updated->gallery, updated->outcome, now);
  } else {
    plan_.pass_ended(now);
  }
}

void WatchLoop::apply(const Event& event, Time now) {
  if (const auto* name = std::get_if<NameEvent>(&event)) {
    plan_.changed(name->folder, name->name, name->is_folder, now);
  } else if (const auto* gone = std::get_if<FolderGone>(&event)) {
    plan_.gone(gone->folder, now);
  } else {
    plan_.walk_again(now);
  }
}

// Each turn takes, under the mutex, what was posted and the walk flag. It applies them at one
// time, then starts the plan's orders. It waits for events or the plan's next deadline only when
// nothing more was posted meanwhile. A wait that returns false ends the loop.
void WatchLoop::run(Executor& executor, std::stop_token stop) {
  std::vector<Event> events;
  std::vector<Outcome> outcomes;
  while (!stop.stop_requested()) {
    bool walk = false;
    {
      const std::lock_guard lock(mutex_);
      outcomes.swap(posted_);
      // The swap also resets `walk_again_` to false.
      std::swap(walk, walk_again_);
    }
    const Time now = source_.now();
    // The outcomes are applied outside the lock, so post() from other threads never waits on the
    // plan.
    for (Outcome& outcome : outcomes) apply(outcome, now);
    if (walk) plan_.walk_again(now);
    outcomes.clear();
    for (const Order& order : plan_.orders(now)) executor.start(order);
    {
      // An outcome posted at once is applied before any wait.
      const std::lock_guard lock(mutex_);
      if (!posted_.empty() || walk_again_) continue;
    }
    events.clear();
    if (!source_.wait(plan_.next_deadline(), stop, events)) return;
    const Time after = source_.now();
    // Events carry the time read after the wait, not the time from before it.
    for (const Event& event : events) apply(event, after);
  }
}

}  // namespace ombrelta::watch
