#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "watch/folder_state.h"

namespace ombrelta::watch {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using Duration = Clock::duration;

// A folder under watch, by its number: given by whoever holds the folders,
// and not given again before the plan orders it forgotten.
using FolderId = std::size_t;

struct PlanSettings {
  // A folder is looked at once it has had no change for this long.
  Duration settle = std::chrono::seconds(2);
  // The folders no watch sees (over the watch limit, or whose file system
  // does not tell of other machines' writes) are looked at this often.
  Duration interval = std::chrono::seconds(60);
  // However long its changes go on, a folder is looked at after this: a
  // gallery under a never-ending stream of changes is still updated.
  Duration longest_wait = std::chrono::seconds(60);
  // Updates at once.
  std::size_t jobs = 1;
  // After the first whole walk, the whole tree's pass runs (ordered as
  // kPass): every gallery found is taken as being updated by it until the
  // pass says it is done with that gallery, and no other update starts
  // before the pass ends.
  bool first_pass = false;
};

// How the changes of a folder are seen.
enum class Watching {
  kWatched,    // by the watch
  kRemote,     // by the watch, but other machines' writes only by a look each interval
  kUnwatched,  // only by a look each interval: no watch could be added
};

// A folder the walk found.
struct FoundFolder {
  FolderId id = 0;
  std::optional<FolderId> parent;  // none for the root
  FolderState state;
  Watching watching = Watching::kWatched;
};

// What an update reports when it ends, done or failed.
struct UpdateOutcome {
  // Its index page appeared, went, or changed its title: the tables of the
  // galleries around it list it, and are updated after it.
  bool page_changed = false;
  // The index program ran: the pages of the gallery's folder are its writes.
  bool indexed = false;
  // The names it made, replaced, renamed (both names) or removed, by folder.
  std::vector<std::pair<FolderId, std::string>> written;
  // Its folder and the folders in it, as it left them.
  std::vector<std::pair<FolderId, FolderState>> states;
};

struct Order {
  enum class Kind {
    kUpdate,        // the gallery's renditions, copies and index run
    kCheck,         // read the folder's state and report it (checked)
    kRescan,        // walk the folders in the folder that are new, report those gone
    kWalkAll,       // walk the whole tree again, reporting every folder's state
    kForget,        // the folder's number may be given again
    kSayUnwatched,  // once: the folder could get no watch (the system's limit, mostly)
    kSayRemote,     // once: the folder is on a file system that hides remote writes
    kPass,          // once, after the first walk: the whole tree's pass
  };
  Kind kind;
  FolderId folder = 0;
  friend bool operator==(const Order&, const Order&) = default;
};

// What to do when, for a tree of folders under watch: given the events of
// its folders, the clock and what the work it ordered found, it orders
// looks at folders, walks and updates of galleries. A pure single-threaded
// state machine: the time is always given.
//
// A change in a folder makes it due for a look once it has had no change
// for the settle time; the look compares the folder's state with the one
// last seen and updates the galleries whose pages read what changed: the
// folder's own gallery; for a picture (a copy) or a page, the gallery of
// the folder above; for a page, the galleries of the folders in it. After
// an update whose index page appeared, went or changed its title, the
// galleries whose tables list it are updated. Subfolders that appear are
// walked, those that go are forgotten.
//
// Its own writes cause no work: the programs' unfinished and fact files
// are no change at all (names.h); what an update writes is in the state it
// reports at its end, so a later look finds no difference; and a change
// seen while an update writes in the folder is held until it ends, then
// counts only when the update did not write that name.
//
// Bounded: one entry at most per folder, whatever the number of events;
// while updates write, each name changed is held once, up to a limit per
// folder and in all, beyond which the parts of the changes count as changed.
class Plan {
 public:
  Plan(const PlanSettings& settings, Time now);

  // The tree as the walk finds it. Until the first whole walk ends, found
  // galleries are taken as up to date; after it, a found gallery is a new
  // one and is updated once it settles.
  void found(const FoundFolder& folder, Time now);
  // The folder and every folder in it are gone; their numbers are ordered
  // forgotten once no update uses them.
  void lost(FolderId folder);

  // Events.
  void changed(FolderId folder, std::string_view name, bool is_folder, Time now);
  void gone(FolderId folder, Time now);  // the folder itself: removed, moved, unmounted
  void walk_again(Time now);             // events were lost, or a walk was asked for

  // What the ordered work found.
  void checked(FolderId folder, const std::optional<FolderState>& state, Time now);
  void rescanned(FolderId folder, Time now);
  void walked_all(Time now);
  // An update ended; also the pass, for each gallery it is done with.
  void updated(FolderId gallery, const UpdateOutcome& outcome, Time now);
  // The pass ended: the galleries it did not report are released as by an
  // update that wrote nothing, so that every change they saw counts.
  void pass_ended(Time now);

  // The orders due at `now`, in order.
  std::vector<Order> orders(Time now);
  // When the next order falls due without another event; none when the
  // plan waits only for events or for work under way.
  std::optional<Time> next_deadline() const;

  // For tests and the start line.
  std::size_t running() const { return running_; }
  // Entries waiting on the clock or for a job: one at most per folder.
  std::size_t entries() const { return timeline_.size() + ready_.size(); }
  bool pending(FolderId folder) const;
  bool is_gallery(FolderId folder) const;
  std::size_t galleries() const;
  bool pass_running() const { return pass_running_; }
  // Names held while updates write, in all folders.
  std::size_t held_names() const { return held_count_; }

 private:
  // Changes of one name, or of the index pages, while an update writes.
  struct Held {
    Parts part = 0;
    Time first;
    Time last;
  };
  struct Folder {
    bool live = false;
    bool retiring = false;  // lost, its number not yet forgotten
    std::optional<FolderId> parent;
    std::vector<FolderId> children;
    FolderState seen;  // its state as last seen
    Watching watching = Watching::kWatched;

    // A look is due: a change, or a possible one, not yet looked at.
    bool look = false;
    bool rescan = false;
    Parts forced = 0;   // parts known to have changed, whatever the look finds
    Parts touched = 0;  // parts the events named since the last look
    std::optional<Time> first_change;
    std::optional<Time> last_change;
    std::optional<Time> due;  // its entry on the timeline
    bool checking = false;
    bool rescanning = false;
    bool rescan_with_look = false;  // the look under way came with a rescan

    // Changes seen while an update writes here, until it ends: by name,
    // and the index pages apart (written whenever the gallery is indexed).
    std::unordered_map<std::string, Held> held;
    std::optional<Held> held_pages;
    Parts held_overflow = 0;  // parts of the changes that did not fit
    std::optional<Time> overflow_first;
    std::optional<Time> overflow_last;

    // Galleries only.
    bool wanted = false;
    Time wanted_since{};
    bool running = false;
    bool in_pass = false;  // running: the pass works on it
  };

  bool live(FolderId f) const { return f < folders_.size() && folders_[f].live; }
  std::optional<FolderId> gallery_of(std::optional<FolderId> f) const;
  bool being_written(FolderId f) const;
  void note_change(FolderId f, Time now);
  Time settled(const Folder& f, Time now) const;
  void arm(FolderId f, Time when);
  void arm_by(FolderId f, Time when);
  void disarm(FolderId f);
  void want(std::optional<FolderId> gallery, Time now);
  void concern(FolderId f, Parts parts, Time now);
  void hold(Folder& folder, std::string_view name, Parts part, Time now);
  using WrittenNames = std::unordered_map<FolderId, std::unordered_set<std::string_view>>;
  void release_held(FolderId f, FolderId writer, const WrittenNames& written, bool indexed,
                    Time now);
  void start_update(FolderId g, std::vector<Order>& out);
  void drop(FolderId f);
  bool can_start(FolderId g) const;
  bool startable() const;

  PlanSettings settings_;
  std::vector<Folder> folders_;
  std::set<std::pair<Time, FolderId>> timeline_;  // looks due
  std::set<std::pair<Time, FolderId>> ready_;     // updates wanted, by when
  std::vector<FolderId> forget_;                  // numbers free to be given again
  std::size_t running_ = 0;
  std::size_t unwatched_ = 0;  // folders looked at each interval
  Time next_interval_;
  bool started_ = false;  // the first whole walk ended
  bool walk_wanted_ = true;
  bool walking_ = false;
  bool said_limit_ = false;
  bool said_remote_ = false;
  bool pass_running_ = false;
  bool pass_ordered_ = false;  // the pass's order is due
  std::size_t held_count_ = 0;
  std::vector<Order> notices_;
};

}  // namespace ombrelta::watch
