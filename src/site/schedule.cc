// The order of a tree's index runs, and which galleries run twice.
#include "site/schedule.h"

namespace ombrelta::site {

// Resets every gallery's state. A parent's depth is read as it is computed, so each parent must
// come before its galleries in the list.
Schedule::Schedule(std::vector<Gallery>& galleries)
    : galleries_(galleries), below_(galleries.size()), listed_(galleries.size()) {
  for (std::size_t g = 0; g < galleries_.size(); ++g) {
    GalleryState& state = galleries_[g].state;
    state = GalleryState{};
    if (const auto parent = galleries_[g].parent) {
      state.depth = galleries_[*parent].state.depth + 1;
      below_[*parent].push_back(g);
      if (galleries_[g].listed_by_parent) {
        listed_[*parent].push_back(g);
        // Counts the listed galleries whose first run is still to end; the parent's second pass
        // waits until this reaches 0.
        ++galleries_[*parent].state.listed_waiting;
      }
    }
  }
}

void Schedule::make_ready_if_due(std::size_t g) {
  const GalleryState& s = galleries_[g].state;
  // Ready once its copies are made and while it has not started, and only after its parent's first
  // run, so its table can find the parent's page.
  if (!s.copies_done || s.first_started) return;
  if (const auto parent = galleries_[g].parent; parent && !galleries_[*parent].state.first_done) {
    return;
  }
  // Keyed by (depth, index), so a gallery at depth 1 leaves before one at depth 2, whatever their
  // walk order.
  first_ready_.emplace(s.depth, g);
}

// After the first run, and once every listed gallery had its first run.
void Schedule::second_pass_if_due(std::size_t g) {
  const GalleryState& s = galleries_[g].state;
  if (s.done || !s.first_done || s.listed_waiting > 0) return;
  second_ready_.insert(g);
}

void Schedule::copies_done(std::size_t g) {
  galleries_[g].state.copies_done = true;
  make_ready_if_due(g);
}

std::optional<Schedule::Job> Schedule::next() {
  // Second passes go before first runs.
  if (!second_ready_.empty()) {
    const std::size_t g = *second_ready_.begin();
    second_ready_.erase(second_ready_.begin());
    return Job{g, Pass::kSecond};
  }
  if (!first_ready_.empty()) {
    const std::size_t g = first_ready_.begin()->second;
    first_ready_.erase(first_ready_.begin());
    galleries_[g].state.first_started = true;
    return Job{g, Pass::kFirst};
  }
  return std::nullopt;
}

bool Schedule::runs_index(const Job& job, std::vector<PageState> pages) {
  GalleryState& s = galleries_[job.gallery].state;
  if (job.pass == Pass::kFirst) {
    s.pages_before = std::move(pages);
    return true;
  }
  // Compared element by element in neighbours() order: a page that appeared, went or changed its
  // title makes them differ.
  return pages != s.pages_before;
}

void Schedule::finished(const Job& job, bool ok) {
  const std::size_t g = job.gallery;
  GalleryState& s = galleries_[g].state;
  if (job.pass == Pass::kFirst) {
    s.first_done = true;
    // A root gallery that lists nothing has no neighbour page, so it needs no second pass; a
    // failed first run gets none either.
    const bool alone = !galleries_[g].parent && listed_[g].empty();
    if (!ok || alone) {
      s.done = true;
      ++done_count_;
    }
    // Galleries below may start now, if their copies are done.
    for (const std::size_t below : below_[g]) make_ready_if_due(below);
    second_pass_if_due(g);
    // The parent may now be due for its second pass.
    if (const auto parent = galleries_[g].parent; parent && galleries_[g].listed_by_parent) {
      --galleries_[*parent].state.listed_waiting;
      second_pass_if_due(*parent);
    }
  } else {
    s.done = true;
    ++done_count_;
  }
}

std::vector<std::size_t> Schedule::neighbours(std::size_t g) const {
  std::vector<std::size_t> all;
  if (const auto parent = galleries_[g].parent) all.push_back(*parent);
  for (const std::size_t listed : listed_[g]) all.push_back(listed);
  return all;
}

}  // namespace ombrelta::site
