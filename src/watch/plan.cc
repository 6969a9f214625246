// The watch's decisions: which folder to look at, which tree to walk and
// which gallery to update when, from the events, the clock and the results.
#include "watch/plan.h"

#include <algorithm>

#include "watch/names.h"

namespace ombrelta::watch {

namespace {

// Names held while updates write: per folder, and in all. An update of a
// large gallery writes a copy of each of its pictures into each copy
// folder; beyond these only the parts of the changes are kept, and count.
constexpr std::size_t kHeldNamesPerFolder = 4096;
constexpr std::size_t kHeldNamesInAll = 65536;

}  // namespace

Plan::Plan(const PlanSettings& settings, Time now)
    : settings_(settings), next_interval_(now + settings.interval) {
  if (settings_.jobs == 0) settings_.jobs = 1;
}

std::optional<FolderId> Plan::gallery_of(std::optional<FolderId> f) const {
  if (f && live(*f) && folders_[*f].seen.gallery) return f;
  return std::nullopt;
}

// An update of the folder's gallery, or of the gallery above it, may write
// there: its index run renames the copies of the folders in it.
bool Plan::being_written(FolderId f) const {
  if (folders_[f].running) return true;
  const auto parent = folders_[f].parent;
  return parent && live(*parent) && folders_[*parent].running;
}

bool Plan::pending(FolderId f) const {
  if (!live(f)) return false;
  const Folder& folder = folders_[f];
  return folder.due || folder.wanted || folder.look || folder.rescan || folder.forced != 0;
}

bool Plan::is_gallery(FolderId f) const { return gallery_of(f).has_value(); }

std::size_t Plan::galleries() const {
  std::size_t count = 0;
  for (FolderId f = 0; f < folders_.size(); ++f) count += is_gallery(f) ? 1 : 0;
  return count;
}

Time Plan::settled(const Folder& f, Time now) const {
  const Time last = f.last_change.value_or(now);
  const Time first = f.first_change.value_or(now);
  return std::min(last + settings_.settle, first + settings_.longest_wait);
}

void Plan::arm(FolderId f, Time when) {
  disarm(f);
  folders_[f].due = when;
  timeline_.emplace(when, f);
}

void Plan::arm_by(FolderId f, Time when) {
  if (!folders_[f].due || when < *folders_[f].due) arm(f, when);
}

void Plan::disarm(FolderId f) {
  if (const auto due = folders_[f].due) timeline_.erase({*due, f});
  folders_[f].due.reset();
}

// A change at `now`: the folder's look waits until it settles. While an
// update writes there, the look waits for its end (release_held).
void Plan::note_change(FolderId f, Time now) {
  Folder& folder = folders_[f];
  if (!folder.first_change) folder.first_change = now;
  folder.last_change = now;
  if (!being_written(f) && !folder.checking && !folder.rescanning) {
    arm(f, settled(folder, now));
  }
}

void Plan::want(std::optional<FolderId> gallery, Time now) {
  const auto g = gallery_of(gallery);
  if (!g) return;
  Folder& folder = folders_[*g];
  if (folder.wanted) return;
  folder.wanted = true;
  folder.wanted_since = now;
  ready_.emplace(now, *g);
}

// The galleries whose pages read what changed in the folder.
void Plan::concern(FolderId f, Parts parts, Time now) {
  if (parts == 0) return;
  const Folder& folder = folders_[f];
  want(f, now);
  if ((parts & kPages) || ((parts & kPictures) && !folder.seen.gallery)) want(folder.parent, now);
  if (parts & kPages) {
    for (const FolderId child : folder.children) want(child, now);
  }
}

void Plan::found(const FoundFolder& given, Time now) {
  if (given.id >= folders_.size()) folders_.resize(given.id + 1);
  if (live(given.id) || folders_[given.id].retiring) return;  // a number in use is not given
  Folder& folder = folders_[given.id];
  folder = Folder{};
  folder.live = true;
  folder.parent = given.parent;
  folder.seen = given.state;
  folder.watching = given.watching;
  if (given.parent && live(*given.parent)) folders_[*given.parent].children.push_back(given.id);
  if (given.watching != Watching::kWatched) {
    ++unwatched_;
    bool& said = given.watching == Watching::kUnwatched ? said_limit_ : said_remote_;
    if (!said) {
      said = true;
      notices_.push_back({given.watching == Watching::kUnwatched ? Order::Kind::kSayUnwatched
                                                                 : Order::Kind::kSayRemote,
                          given.id});
    }
  }
  // A gallery that appears while the tree is watched is a new one: its
  // pages are made once it settles.
  if (started_ && given.state.gallery) {
    folder.forced |= kOthers;
    folder.look = true;
    note_change(given.id, now);
  }
}

void Plan::lost(FolderId f) {
  if (!live(f)) return;
  if (const auto parent = folders_[f].parent; parent && live(*parent)) {
    auto& siblings = folders_[*parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), f), siblings.end());
  }
  drop(f);
}

// Forgets the folder and those in it; the numbers of those an update still
// uses are forgotten when it ends.
void Plan::drop(FolderId top) {
  std::vector<FolderId> stack{top};
  while (!stack.empty()) {
    const FolderId f = stack.back();
    stack.pop_back();
    Folder& folder = folders_[f];
    stack.insert(stack.end(), folder.children.begin(), folder.children.end());
    disarm(f);
    if (folder.wanted) ready_.erase({folder.wanted_since, f});
    if (folder.watching != Watching::kWatched) --unwatched_;
    held_count_ -= folder.held.size();
    const bool running = folder.running;
    folder = Folder{};
    if (running) {
      folder.running = true;
      folder.retiring = true;
    } else {
      forget_.push_back(f);
    }
  }
}

void Plan::changed(FolderId f, std::string_view name, bool is_folder, Time now) {
  if (!live(f)) return;
  const Parts part = is_folder ? kFolders : part_of(name_kind(name));
  if (part == 0) return;
  Folder& folder = folders_[f];
  if (is_folder) folder.rescan = true;
  if (being_written(f)) {
    // Its own writes, most likely: known when the update ends.
    hold(folder, name, part, now);
    return;
  }
  folder.look = true;
  folder.touched |= part;
  note_change(f, now);
}

void Plan::hold(Folder& folder, std::string_view name, Parts part, Time now) {
  const auto note = [&](Held& held) {
    held.part |= part;
    held.last = now;
  };
  if (part == kPages && is_index_page_name(name)) {
    if (!folder.held_pages) folder.held_pages = Held{0, now, now};
    note(*folder.held_pages);
    return;
  }
  if (const auto it = folder.held.find(std::string(name)); it != folder.held.end()) {
    note(it->second);
    return;
  }
  if (folder.held.size() < kHeldNamesPerFolder && held_count_ < kHeldNamesInAll) {
    folder.held.emplace(std::string(name), Held{part, now, now});
    ++held_count_;
    return;
  }
  folder.held_overflow |= part;
  if (!folder.overflow_first) folder.overflow_first = now;
  folder.overflow_last = now;
}

void Plan::gone(FolderId f, Time now) {
  if (!live(f)) return;
  const auto parent = folders_[f].parent;
  if (!parent || !live(*parent)) {
    walk_wanted_ = true;
    return;
  }
  Folder& above = folders_[*parent];
  above.rescan = true;
  above.look = true;
  above.forced |= kFolders;
  note_change(*parent, now);
}

void Plan::walk_again(Time) { walk_wanted_ = true; }

void Plan::checked(FolderId f, const std::optional<FolderState>& state, Time now) {
  if (!live(f)) return;
  Folder& folder = folders_[f];
  folder.checking = false;
  if (!state) {
    // Removed or replaced since it was walked: the folder above says which.
    gone(f, now);
    return;
  }
  const Parts parts = differences(folder.seen, *state) | folder.forced;
  folder.forced = 0;
  folder.seen = *state;
  if (!state->gallery && folder.wanted) {
    ready_.erase({folder.wanted_since, f});
    folder.wanted = false;
  }
  // Subfolders that changed are walked, unless a rescan already did.
  if ((parts & kFolders) && !folder.rescan_with_look) folder.rescan = true;
  folder.rescan_with_look = false;
  concern(f, parts, now);
  if (folder.rescan) {
    arm_by(f, now);
  } else if (folder.look) {
    arm(f, settled(folder, now));
  }
}

void Plan::rescanned(FolderId f, Time now) {
  if (!live(f)) return;
  Folder& folder = folders_[f];
  folder.rescanning = false;
  if (folder.rescan || folder.look) arm(f, settled(folder, now));
}

void Plan::walked_all(Time) {
  walking_ = false;
  if (!started_ && settings_.first_pass) {
    // The pass reads and writes every gallery, as an update would.
    pass_running_ = true;
    pass_ordered_ = true;
    for (FolderId g = 0; g < folders_.size(); ++g) {
      if (!gallery_of(g) || folders_[g].retiring) continue;
      folders_[g].running = true;
      folders_[g].in_pass = true;
      ++running_;
    }
  }
  started_ = true;
}

// Changes held while the update of `writer` wrote in the folder: those of
// names it wrote are its own; the others count once no update writes
// there any more.
void Plan::release_held(FolderId f, FolderId writer, const WrittenNames& written, bool indexed,
                        Time now) {
  if (!live(f)) return;
  Folder& folder = folders_[f];
  if (const auto it = written.find(f); it != written.end()) {
    held_count_ -= std::erase_if(folder.held, [&](const auto& held) {
      return it->second.contains(std::string_view(held.first));
    });
  }
  if (f == writer && indexed) folder.held_pages.reset();
  if (being_written(f)) return;
  Parts parts = folder.held_overflow;
  std::optional<Time> first = folder.overflow_first;
  std::optional<Time> last = folder.overflow_last;
  const auto count = [&](const Held& h) {
    parts |= h.part;
    if (!first || h.first < *first) first = h.first;
    if (!last || h.last > *last) last = h.last;
  };
  for (const auto& held : folder.held) count(held.second);
  if (folder.held_pages) count(*folder.held_pages);
  held_count_ -= folder.held.size();
  folder.held.clear();
  folder.held_pages.reset();
  folder.held_overflow = 0;
  folder.overflow_first.reset();
  folder.overflow_last.reset();
  if (parts != 0) {
    // Settling from the other changes only, not from its own writes.
    folder.forced |= parts;
    folder.look = true;
    if (!folder.first_change || *first < *folder.first_change) folder.first_change = first;
    if (!folder.last_change || *last > *folder.last_change) folder.last_change = last;
  }
  if (folder.look || folder.rescan || folder.forced != 0) arm(f, settled(folder, now));
}

void Plan::updated(FolderId g, const UpdateOutcome& outcome, Time now) {
  if (g >= folders_.size() || !folders_[g].running) return;
  Folder& gallery = folders_[g];
  gallery.running = false;
  gallery.in_pass = false;
  --running_;
  if (gallery.retiring) {
    gallery.retiring = false;
    forget_.push_back(g);
    return;
  }
  for (const auto& [f, state] : outcome.states) {
    if (live(f)) folders_[f].seen = state;
  }
  WrittenNames written;
  for (const auto& [folder, name] : outcome.written) written[folder].insert(name);
  release_held(g, g, written, outcome.indexed, now);
  const std::vector<FolderId> children = gallery.children;
  for (const FolderId child : children) release_held(child, g, written, outcome.indexed, now);
  if (outcome.page_changed) {
    want(gallery.parent, now);
    for (const FolderId child : children) want(child, now);
  }
}

void Plan::pass_ended(Time now) {
  if (!pass_running_) return;
  pass_running_ = false;
  for (FolderId g = 0; g < folders_.size(); ++g) {
    if (folders_[g].running && folders_[g].in_pass) updated(g, UpdateOutcome{}, now);
  }
}

bool Plan::can_start(FolderId g) const {
  const Folder& gallery = folders_[g];
  if (gallery.running || gallery.checking) return false;
  return std::none_of(gallery.children.begin(), gallery.children.end(),
                      [&](FolderId c) { return folders_[c].checking; });
}

bool Plan::startable() const {
  if (running_ >= settings_.jobs || pass_running_) return false;
  return std::any_of(ready_.begin(), ready_.end(),
                     [&](const auto& r) { return can_start(r.second); });
}

// The update reads every folder it writes as it is when it starts; a look
// still settling there may have seen changes the update will take for its
// own, so the parts the events named count as changed.
void Plan::start_update(FolderId g, std::vector<Order>& out) {
  Folder& gallery = folders_[g];
  gallery.wanted = false;
  gallery.running = true;
  ++running_;
  const auto promote = [&](FolderId f) {
    Folder& folder = folders_[f];
    if (folder.look) folder.forced |= folder.touched;
  };
  promote(g);
  for (const FolderId child : gallery.children) promote(child);
  out.push_back({Order::Kind::kUpdate, g});
}

std::vector<Order> Plan::orders(Time now) {
  std::vector<Order> out = std::move(notices_);
  notices_.clear();
  for (const FolderId f : forget_) out.push_back({Order::Kind::kForget, f});
  forget_.clear();
  if (pass_ordered_) {
    pass_ordered_ = false;
    out.push_back({Order::Kind::kPass, 0});
  }
  if (walk_wanted_ && !walking_) {
    walk_wanted_ = false;
    walking_ = true;
    out.push_back({Order::Kind::kWalkAll, 0});
  }
  if (!walking_) {
    if (unwatched_ > 0 && now >= next_interval_) {
      next_interval_ = now + settings_.interval;
      for (FolderId f = 0; f < folders_.size(); ++f) {
        if (!live(f) || folders_[f].watching == Watching::kWatched) continue;
        folders_[f].look = true;
        arm_by(f, now);
      }
    }
    while (!timeline_.empty() && timeline_.begin()->first <= now) {
      const FolderId f = timeline_.begin()->second;
      timeline_.erase(timeline_.begin());
      Folder& folder = folders_[f];
      folder.due.reset();
      // Armed again when the update or the look under way ends.
      if (being_written(f) || folder.checking || folder.rescanning) continue;
      folder.first_change.reset();
      folder.last_change.reset();
      if (folder.rescan) {
        folder.rescan = false;
        folder.rescanning = true;
        out.push_back({Order::Kind::kRescan, f});
      }
      if (folder.look || folder.forced != 0) {
        folder.rescan_with_look = folder.rescanning;
        folder.look = false;
        folder.touched = 0;
        folder.checking = true;
        out.push_back({Order::Kind::kCheck, f});
      }
    }
  }
  for (auto it = ready_.begin();
       it != ready_.end() && running_ < settings_.jobs && !pass_running_;) {
    const FolderId g = it->second;
    if (!can_start(g)) {
      ++it;
      continue;
    }
    it = ready_.erase(it);
    start_update(g, out);
  }
  return out;
}

std::optional<Time> Plan::next_deadline() const {
  if (!notices_.empty() || !forget_.empty() || pass_ordered_ || (walk_wanted_ && !walking_) ||
      startable()) {
    return Time::min();
  }
  std::optional<Time> next;
  if (!walking_) {
    if (!timeline_.empty()) next = timeline_.begin()->first;
    if (unwatched_ > 0 && (!next || next_interval_ < *next)) next = next_interval_;
  }
  return next;
}

}  // namespace ombrelta::watch
