#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "copymaker/plan.h"
#include "copymaker/run.h"
#include "imaging/imaging.h"
#include "rules/settings.h"
#include "site/index_runner.h"
#include "site/neighbour_pages.h"
#include "site/reporter.h"
#include "site/schedule.h"
#include "site/tree_walk.h"

namespace ombrelta::site {

// The work of a whole tree: the copies of every gallery on the copy maker's
// pool, and the index runs, `settings.jobs` at once, each gallery's as soon
// as its copies are made and the schedule lets it. After a stop of `stop`
// (from any thread) no copy or index run starts.
class SiteRun final : public copymaker::RunListener {
 public:
  // `plans`: one per gallery, or none when no copies are made.
  SiteRun(const Tree& tree, std::vector<copymaker::FolderPlan>& plans,
          const copymaker::CopySettings& settings, copymaker::ImagingSource& imaging,
          IndexRunner& index, Reporter& reporter, std::stop_token stop);

  // Returns when every gallery is done, or soon after a stop.
  void execute();

  void picture_done(const copymaker::PictureReport& report) override;
  void waiting(std::size_t gallery) override;
  void folder_done(std::size_t gallery) override;

 private:
  void work();
  // The next job, once one is ready; none when all is done or stopped.
  std::optional<Schedule::Job> next_job();
  void run_job(const Schedule::Job& job);
  // The index pages of `galleries`, in their order.
  std::vector<PageState> page_states(const std::vector<std::size_t>& galleries) const;
  // The gallery's index run, in the folder the walk found.
  IndexRunResult index_run(std::size_t gallery);

  const Tree& tree_;
  std::vector<copymaker::FolderPlan>& plans_;
  const copymaker::CopySettings& settings_;
  copymaker::ImagingSource& imaging_;
  IndexRunner& index_;
  Reporter& reporter_;
  std::stop_token stop_;

  // Lock order: the copy maker's listener lock, then this one; the
  // reporter's lock is never taken under it.
  std::mutex mutex_;
  std::condition_variable_any changed_;
  Schedule schedule_;
  // Of each gallery: its neighbours' pages before its first run, and its
  // last index run.
  std::vector<std::vector<PageState>> before_;
  std::vector<IndexRunResult> results_;
};

}  // namespace ombrelta::site
