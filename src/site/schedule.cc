#include "site/schedule.h"

namespace ombrelta::site {

Schedule::Schedule(const std::vector<GalleryLinks>& links)
    : links_(links), below_(links.size()), children_(links.size()), state_(links.size()) {
  for (std::size_t g = 0; g < links_.size(); ++g) {
    if (const auto parent = links_[g].parent) {
      state_[g].depth = state_[*parent].depth + 1;
      below_[*parent].push_back(g);
      if (links_[g].listed_by_parent) {
        children_[*parent].push_back(g);
        ++state_[*parent].children_waiting;
      }
    }
  }
}

void Schedule::make_ready_if_due(std::size_t g) {
  const State& s = state_[g];
  if (!s.copies_done || s.first_started) return;
  if (const auto parent = links_[g].parent; parent && !state_[*parent].first_done) return;
  first_ready_.emplace(s.depth, g);
}

// After the first run, and once every listed gallery had its first run.
void Schedule::second_pass_if_due(std::size_t g) {
  const State& s = state_[g];
  if (s.done || !s.first_done || s.children_waiting > 0) return;
  second_ready_.insert(g);
}

void Schedule::copies_done(std::size_t g) {
  state_[g].copies_done = true;
  make_ready_if_due(g);
}

std::optional<Schedule::Job> Schedule::next() {
  if (!second_ready_.empty()) {
    const std::size_t g = *second_ready_.begin();
    second_ready_.erase(second_ready_.begin());
    return Job{g, Pass::kSecond};
  }
  if (!first_ready_.empty()) {
    const std::size_t g = first_ready_.begin()->second;
    first_ready_.erase(first_ready_.begin());
    state_[g].first_started = true;
    return Job{g, Pass::kFirst};
  }
  return std::nullopt;
}

void Schedule::finished(const Job& job, bool ok) {
  const std::size_t g = job.gallery;
  State& s = state_[g];
  if (job.pass == Pass::kFirst) {
    s.first_done = true;
    const bool alone = !links_[g].parent && children_[g].empty();
    if (!ok || alone) {
      s.done = true;
      ++done_count_;
    }
    for (const std::size_t below : below_[g]) make_ready_if_due(below);
    second_pass_if_due(g);
    if (const auto parent = links_[g].parent; parent && links_[g].listed_by_parent) {
      --state_[*parent].children_waiting;
      second_pass_if_due(*parent);
    }
  } else {
    s.done = true;
    ++done_count_;
  }
}

std::vector<std::size_t> Schedule::neighbours(std::size_t g) const {
  std::vector<std::size_t> all;
  if (links_[g].parent) all.push_back(*links_[g].parent);
  all.insert(all.end(), children_[g].begin(), children_[g].end());
  return all;
}

}  // namespace ombrelta::site
