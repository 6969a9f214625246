#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ombrelta::site {

// How the galleries of a tree link to each other: the index program's table
// of a gallery lists the pages of the folder above and of the folders in it.
struct GalleryLinks {
  std::optional<std::size_t> parent;  // the gallery of the folder above
  bool listed_by_parent = false;      // whose pages list this gallery's
};

// The index runs of a tree in an order that gives every table its
// neighbours' pages with few runs: a gallery's first run after its parent's
// first run (its table finds the parent's page), and once every gallery it
// lists has had its first run, a second pass that runs it again only when a
// neighbour's page appeared or changed its title since its first run. Never
// two runs of one gallery at once. Parents come first, the galleries nearest
// the root before deeper ones, so that many galleries are ready at once.
// Not thread-safe: the caller holds a lock.
class Schedule {
 public:
  enum class Pass { kFirst, kSecond };
  struct Job {
    std::size_t gallery;
    Pass pass;
    friend bool operator==(const Job&, const Job&) = default;
  };

  explicit Schedule(const std::vector<GalleryLinks>& links);

  // The gallery's copies are made: its first run may start.
  void copies_done(std::size_t gallery);
  // The next job to start, if any is ready.
  std::optional<Job> next();
  // A job ended; `ok` false when the run failed (a failed first run gets
  // no second pass).
  void finished(const Job& job, bool ok);
  // True while a job is ready to start.
  bool ready() const { return !first_ready_.empty() || !second_ready_.empty(); }
  // True once nothing more will be done for the gallery.
  bool done(std::size_t gallery) const { return state_[gallery].done; }
  // True once every gallery is done.
  bool all_done() const { return done_count_ == state_.size(); }
  // The galleries whose pages the gallery's table lists: its parent, then
  // the galleries it lists.
  std::vector<std::size_t> neighbours(std::size_t gallery) const;

 private:
  struct State {
    std::size_t depth = 0;
    bool copies_done = false;
    bool first_started = false;
    bool first_done = false;
    std::size_t children_waiting = 0;  // listed galleries without a first run done
    bool done = false;
  };
  void make_ready_if_due(std::size_t gallery);
  void second_pass_if_due(std::size_t gallery);

  std::vector<GalleryLinks> links_;
  std::vector<std::vector<std::size_t>> below_;     // the galleries in each one's folder
  std::vector<std::vector<std::size_t>> children_;  // those of them it lists
  std::vector<State> state_;
  std::set<std::size_t> second_ready_;                         // by walk order
  std::set<std::pair<std::size_t, std::size_t>> first_ready_;  // by depth, then walk order
  std::size_t done_count_ = 0;
};

}  // namespace ombrelta::site
