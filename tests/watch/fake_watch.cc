// The fake event source and tree of the watch's tests.
#include "fake_watch.h"

#include <algorithm>
#include <cstdio>

namespace ombrelta::watch::testing {

// Turns seconds from the start into a Time counted from the zero Time, so at(0) is Time{};
// duration_cast truncates to Duration's ticks.
Time at(double seconds) {
  return Time{} + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

// The inverse of at, used for the times in the log.
double seconds_of(Time time) { return std::chrono::duration<double>(time - Time{}).count(); }

// The script is a multimap, so a new action at a time already taken goes after the ones there, and
// same-time actions run in the order they were scheduled.
void FakeSource::schedule(Time when, std::function<void(std::vector<Event>&)> action) {
  script_.emplace(when, std::move(action));
}

// Returns false when stopped or when the simulation has passed its end. A pending wake is used up
// first and returns at once, with the clock unmoved and nothing run. With nothing scripted up to
// `until`, the clock jumps to `until`; with no `until`, or one past the end, the run is over.
// Otherwise the clock moves to the next action, which runs even when it falls exactly at `until`,
// and the clock never goes back.
bool FakeSource::wait(std::optional<Time> until, std::stop_token stop, std::vector<Event>& events) {
  if (stop.stop_requested()) return false;
  if (woken_) {
    woken_ = false;
    return true;
  }
  if (script_.empty() || (until && *until < script_.begin()->first)) {
    if (!until || *until > end_) return false;
    now_ = std::max(now_, *until);
    return true;
  }
  const Time next = script_.begin()->first;
  if (next > end_) return false;
  now_ = std::max(now_, next);
  // Actions may schedule more: take those due one at a time.
  while (!script_.empty() && script_.begin()->first <= now_) {
    // The action is moved out and its entry erased before it runs, so an action that schedules
    // more changes the map only between steps and the loop re-reads begin() each time.
    auto action = std::move(script_.begin()->second);
    script_.erase(script_.begin());
    action(events);
  }
  return true;
}

// A linear search over existing folders only. Removed folders stay in folders_ with exists false,
// so their ids stay taken, and a path made again finds its new entry.
std::optional<FolderId> FakeWorld::find(const std::string& path) const {
  for (FolderId f = 0; f < folders_.size(); ++f) {
    if (folders_[f].exists && folders_[f].path == path) return f;
  }
  return std::nullopt;
}

// The id is the index in folders_. The parent is looked up by the path before the last slash, so
// it must have been made first; a path with no slash, or whose parent is missing, gets none.
FolderId FakeWorld::folder(const std::string& path, bool gallery, Watching watching) {
  Folder folder;
  folder.path = path;
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) folder.parent = find(path.substr(0, slash));
  folder.state.gallery = gallery;
  folder.watching = watching;
  folders_.push_back(folder);
  return folders_.size() - 1;
}

// Another entry changed: the part of its kind gets a new value.
void FakeWorld::bump(FolderId folder, const std::string& name, bool is_folder) {
  // Each call raises stamp_ and adds it to one part, so every change gives that part a value it
  // has not had before: two picture writes add 1 and then 2. Folder entries count as folders
  // whatever their name, and any bump with the name index.txt marks the folder a gallery.
  FolderState& state = folders_[folder].state;
  const Parts part = is_folder ? kFolders : part_of(name_kind(name));
  ++stamp_;
  if (part == kPages) state.pages += stamp_;
  if (part == kPictures) state.pictures += stamp_;
  if (part == kOthers) state.others += stamp_;
  if (part == kFolders) state.folders += stamp_;
  if (name == "index.txt") state.gallery = true;
}

void FakeWorld::event(std::vector<Event>& events, FolderId folder, const std::string& name,
                      bool is_folder) const {
  // Changes in an unwatched folder still change its state but give no event, so only a check or
  // rescan can see them.
  if (folders_[folder].watching == Watching::kUnwatched) return;
  events.emplace_back(std::in_place_type<NameEvent>, folder, name, is_folder);
}

void FakeWorld::write(double time, const std::string& path) {
  // The path is resolved when the action runs, not when it is scheduled, so the parent may be a
  // folder the script made earlier; it must exist by then, as find's result is dereferenced.
  source_.schedule(at(time), [this, path](std::vector<Event>& events) {
    const auto slash = path.rfind('/');
    const FolderId f = *find(path.substr(0, slash));
    const std::string name = path.substr(slash + 1);
    bump(f, name, false);
    event(events, f, name, false);
  });
}

// Like write, but with no event: the state moves and the watch must notice it some other way.
void FakeWorld::write_unseen(double time, const std::string& path) {
  source_.schedule(at(time), [this, path](std::vector<Event>&) {
    const auto slash = path.rfind('/');
    bump(*find(path.substr(0, slash)), path.substr(slash + 1), false);
  });
}

void FakeWorld::remove(double time, const std::string& path) {
  source_.schedule(at(time), [this, path](std::vector<Event>& events) {
    const auto slash = path.rfind('/');
    const FolderId parent = *find(path.substr(0, slash));
    const std::string name = path.substr(slash + 1);
    // A path naming an existing folder removes it and everything below it. The "/" in the prefix
    // test keeps g/ab when g/a goes, and the parent's folders part changes.
    if (const auto gone = find(path)) {
      for (Folder& f : folders_) {
        if (f.path == path || f.path.starts_with(path + "/")) f.exists = false;
      }
      bump(parent, name, true);
      event(events, parent, name, true);
      return;
    }
    // Otherwise a file: its part changes, and removing index.txt ends the parent's gallery status.
    bump(parent, name, false);
    if (name == "index.txt") folders_[parent].state.gallery = false;
    event(events, parent, name, false);
  });
}

void FakeWorld::make_folder(double time, const std::string& path, bool gallery) {
  source_.schedule(at(time), [this, path, gallery](std::vector<Event>& events) {
    // The folder is added only when the action runs, so it gets the next free id then; its parent
    // must already exist.
    const FolderId f = folder(path, gallery);
    bump(*folders_[f].parent, path.substr(path.rfind('/') + 1), true);
    event(events, *folders_[f].parent, path.substr(path.rfind('/') + 1), true);
  });
}

void FakeWorld::overflow(double time) {
  source_.schedule(at(time), [](std::vector<Event>& events) {
    // An overflow names no folder, so the unwatched check does not apply to it.
    events.emplace_back(std::in_place_type<QueueOverflow>);
  });
}

void FakeWorld::copies_of(const std::string& gallery, std::vector<std::string> names) {
  copies_[gallery] = std::move(names);
}

void FakeWorld::page_changes(const std::string& gallery, int times) {
  page_changes_[gallery] = times;
}

// Writes "<seconds to 3 places> <what> <path>", as "3.000 update g". Walk, pass and pass-ended use
// folder 0, whose path is printed, and snprintf cuts lines beyond 159 characters.
void FakeWorld::note(const std::string& what, FolderId folder) {
  char line[160];
  std::snprintf(line, sizeof line, "%.3f %s %s", seconds_of(source_.now()), what.c_str(),
                folders_[folder].path.c_str());
  log.push_back(line);
}

// Matches the kind with a space on each side, so "pass" finds the pass lines but not the
// "pass-ended" ones.
std::vector<std::string> FakeWorld::log_of(const std::string& kind) const {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    if (line.find(" " + kind + " ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

FoundFolder FakeWorld::found(FolderId folder) const {
  return {folder, folders_[folder].parent, folders_[folder].state, folders_[folder].watching};
}

Rescanned FakeWorld::rescan(FolderId top, bool whole) {
  Rescanned out;
  out.folder = top;
  out.whole = whole;
  // True when `top` is among f's ancestors, walking up the parent chain.
  const auto under = [&](FolderId f) {
    for (auto p = folders_[f].parent; p; p = folders_[*p].parent) {
      if (*p == top) return true;
    }
    return false;
  };
  for (FolderId f = 0; f < folders_.size(); ++f) {
    Folder& folder = folders_[f];
    // Only top and the folders below it are looked at; the known flag records what the plan has
    // been told.
    if (f != top && !under(f)) continue;
    if (folder.known && !folder.exists) {
      // The plan forgets the folders in a lost one with it.
      if (!folder.parent || folders_[*folder.parent].exists) out.lost.push_back(f);
      folder.known = false;
    } else if (!folder.known && folder.exists) {
      // A folder the plan has not been told of is reported once as found, then marked known so
      // later rescans skip it.
      out.found.push_back(found(f));
      folder.known = true;
    } else if (whole && folder.exists) {
      // On a whole walk, every other existing known folder is reported with its state.
      out.seen.emplace_back(f, folder.state);
    }
  }
  return out;
}

// Every update writes index.html and one zdia page per copy, and at least one: copies {a.jpg,
// b.jpg} give zdia0001.html and zdia0002.html. Copies are written into thumbs only when that
// subfolder exists, and only then listed as written. Each call uses up one of the gallery's page
// changes while any remain.
std::vector<std::pair<FolderId, std::string>> FakeWorld::writes_of(FolderId g,
                                                                   UpdateOutcome& outcome) {
  const std::string& path = folders_[g].path;
  outcome.indexed = true;
  // Its pages, a slideshow page for each picture, and its copies.
  std::vector<std::pair<FolderId, std::string>> writes = {{g, "index.html"}};
  for (std::size_t i = 1; i <= std::max<std::size_t>(1, copies_[path].size()); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "zdia%04zu.html", i);
    writes.emplace_back(g, name);
  }
  const auto thumbs = find(path + "/thumbs");
  for (const std::string& name : copies_[path]) {
    if (thumbs) {
      writes.emplace_back(*thumbs, name);
      outcome.written.emplace_back(*thumbs, name);
    }
  }
  int& changes = page_changes_[path];
  if (changes > 0) {
    --changes;
    outcome.page_changed = true;
  }
  return writes;
}

void FakeWorld::write_then_report(double seconds, std::vector<FolderId> galleries,
                                  std::vector<UpdateOutcome> outcomes,
                                  std::vector<std::pair<FolderId, std::string>> writes,
                                  std::function<void()> ended) {
  // The times run from the current clock. For 1 second begun at 3.0, the writes land at 3.5 and
  // the report at 4.0, and late events arrive at 4.1, after the report.
  const Time start = source_.now();
  const Time halfway = start + (at(seconds) - at(0)) / 2;
  const Time end = start + (at(seconds) - at(0));
  const Time seen_at = late_events ? end + std::chrono::milliseconds(100) : halfway;
  // The state changes halfway. The events are scheduled after the change, at the same time or
  // later, so they always follow the change they describe.
  source_.schedule(halfway, [this, writes](std::vector<Event>&) {
    for (const auto& [f, name] : writes) bump(f, name, false);
  });
  source_.schedule(seen_at, [this, writes](std::vector<Event>& events) {
    for (const auto& [f, name] : writes) event(events, f, name, false);
  });
  // The lambda is mutable because each outcome gains, just before it is posted, the end states of
  // its gallery and of that gallery's existing direct subfolders. ended runs after all reports.
  source_.schedule(end, [this, galleries, outcomes, ended](std::vector<Event>&) mutable {
    for (std::size_t i = 0; i < galleries.size(); ++i) {
      const FolderId g = galleries[i];
      for (FolderId f = 0; f < folders_.size(); ++f) {
        if (folders_[f].exists && (f == g || folders_[f].parent == g)) {
          outcomes[i].states.emplace_back(f, folders_[f].state);
        }
      }
      loop_->post(Updated{g, outcomes[i]});
    }
    ended();
  });
}

void FakeWorld::update(FolderId g) {
  Folder& gallery = folders_[g];
  // An overlapping update of one gallery is logged for the tests to find; running_now and
  // most_running count updates across all galleries.
  if (gallery.running) log.push_back("two updates at once of " + gallery.path);
  gallery.running = true;
  most_running = std::max(most_running, ++running_now);
  UpdateOutcome outcome;
  auto writes = writes_of(g, outcome);
  write_then_report(update_seconds, {g}, {outcome}, std::move(writes), [this, g] {
    folders_[g].running = false;
    --running_now;
  });
}

// The whole tree's pass: every gallery's pages and copies, each gallery
// reported at the end but those it passes over.
void FakeWorld::pass() {
  std::vector<FolderId> galleries;
  std::vector<UpdateOutcome> outcomes;
  std::vector<std::pair<FolderId, std::string>> writes;
  // Galleries in pass_skips still write, so their own events appear, but they get no report.
  for (FolderId g = 0; g < folders_.size(); ++g) {
    if (!folders_[g].exists || !folders_[g].state.gallery) continue;
    UpdateOutcome outcome;
    for (auto& write : writes_of(g, outcome)) writes.push_back(std::move(write));
    if (pass_skips.contains(folders_[g].path)) continue;
    galleries.push_back(g);
    outcomes.push_back(std::move(outcome));
  }
  write_then_report(pass_seconds, std::move(galleries), std::move(outcomes), std::move(writes),
                    [this] {
                      // The end is logged and posted only after every report of the pass.
                      note("pass-ended", 0);
                      loop_->post(PassEnded{});
                    });
}

void FakeWorld::start(const Order& order) {
  // Checks, rescans and walks answer by posting before start returns; an update or a pass answers
  // later through the script.
  switch (order.kind) {
    case Order::Kind::kUpdate:
      note("update", order.folder);
      update(order.folder);
      break;
    case Order::Kind::kCheck:
      note("check", order.folder);
      if (folders_[order.folder].exists) {
        // A removed folder answers with no state.
        loop_->post(Checked{order.folder, folders_[order.folder].state});
      } else {
        loop_->post(Checked{order.folder, std::nullopt});
      }
      break;
    case Order::Kind::kRescan:
      note("rescan", order.folder);
      loop_->post(rescan(order.folder, false));
      break;
    case Order::Kind::kWalkAll:
      note("walk", 0);
      // A walk is a whole rescan from folder 0.
      loop_->post(rescan(0, true));
      break;
    // A forget only records the id; it is not logged.
    case Order::Kind::kForget: forgotten.insert(order.folder); break;
    case Order::Kind::kSayUnwatched: note("say-unwatched", order.folder); break;
    case Order::Kind::kSayRemote: note("say-remote", order.folder); break;
    case Order::Kind::kPass:
      note("pass", 0);
      pass();
      break;
  }
}

// Members are built in their declared order, source first, since the world and the loop refer to
// it. The world is given the loop afterwards so it can post answers, and the plan starts at time
// 0.
Simulation::Simulation(double end, PlanSettings settings)
    : source(end), world(source, end), plan(settings, at(0)), loop(source, plan) {
  world.attach(loop);
}

// The world is the executor that receives the plan's orders.
void Simulation::run() { loop.run(world, {}); }

}  // namespace ombrelta::watch::testing
