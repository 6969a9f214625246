#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "site/gallery.h"
#include "site/neighbour_pages.h"

namespace ombrelta::site {

// The index runs of a tree in an order that gives every table its
// neighbours' pages with few runs: a gallery's first run after its parent's
// first run (its table finds the parent's page), and once every gallery it
// lists has had its first run, a second pass that runs it again only when a
// neighbour's page appeared or changed its title since its first run. Never
// two runs of one gallery at once. Parents come first, the galleries nearest
// the root before deeper ones, so that many galleries are ready at once.
//
// It keeps what it knows of each gallery in the gallery's `state`, and
// reads no page itself: whoever runs a job gives it the neighbours' pages
// as they are (see runs_index()). Not thread-safe: the caller holds a lock.
class Schedule {
 public:
  enum class Pass { kFirst, kSecond };
  struct Job {
    std::size_t gallery;
    Pass pass;
    friend bool operator==(const Job&, const Job&) = default;
  };

  // The galleries (their parents and whether these list them) stay where
  // they are while it is used.
  explicit Schedule(std::vector<Gallery>& galleries);

  // The gallery's copies are made: its first run may start.
  void copies_done(std::size_t gallery);
  // The next job to start, if any is ready.
  std::optional<Job> next();
  // Whether the job runs the index program, given the pages of its
  // gallery's neighbours (in the order of neighbours()) as they are just
  // before: a first run always does, and the pages are kept; a second pass
  // only when a page appeared, went, or changed its title since then.
  bool runs_index(const Job& job, std::vector<PageState> pages);
  // A job ended; `ok` false when its run failed (a failed first run gets
  // no second pass).
  void finished(const Job& job, bool ok);
  // True while a job is ready to start.
  bool ready() const { return !first_ready_.empty() || !second_ready_.empty(); }
  // True once nothing more will be done for the gallery.
  bool done(std::size_t gallery) const { return galleries_[gallery].state.done; }
  // True once every gallery is done.
  bool all_done() const { return done_count_ == galleries_.size(); }
  // The galleries whose pages the gallery's table lists: its parent, then
  // the galleries it lists.
  std::vector<std::size_t> neighbours(std::size_t gallery) const;

 private:
  void make_ready_if_due(std::size_t gallery);
  void second_pass_if_due(std::size_t gallery);

  std::vector<Gallery>& galleries_;
  std::vector<std::vector<std::size_t>> below_;                // the galleries in each one's folder
  std::vector<std::vector<std::size_t>> listed_;               // those of them it lists
  std::set<std::size_t> second_ready_;                         // by walk order
  std::set<std::pair<std::size_t, std::size_t>> first_ready_;  // by depth, then walk order
  std::size_t done_count_ = 0;
};

}  // namespace ombrelta::site
