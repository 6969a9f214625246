#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "copymaker/run.h"
#include "imaging/imaging.h"
#include "rules/settings.h"
#include "site/index_runner.h"
#include "site/neighbour_pages.h"
#include "site/reporter.h"
#include "site/schedule.h"
#include "site/tree_walk.h"

namespace ombrelta::site {

// The work of a whole tree: the copies of every gallery that has a plan on
// the copy maker's pool, and the index runs, `settings.jobs` at once, each
// gallery's as soon as its copies are made and the schedule lets it. After
// a stop of `stop` (from any thread) no copy or index run starts.
class SiteRun final : public copymaker::RunListener {
 public:
  // The run keeps its state in the galleries of `tree`.
  SiteRun(Tree& tree, const copymaker::CopySettings& settings, copymaker::ImagingSource& imaging,
          IndexRunner& index, Reporter& reporter, std::stop_token stop);

  // Returns when every gallery is done, or soon after a stop.
  void execute();

  // The copy maker's folders are the galleries with a plan, in walk order.
  void picture_done(const copymaker::PictureReport& report) override;
  void video_done(const copymaker::PictureReport& report) override;
  void video_progress(std::size_t folder, std::size_t video, double seconds,
                      double length) override;
  void waiting(std::size_t folder) override;
  void folder_done(std::size_t folder) override;

 private:
  void work();
  // The next job, once one is ready; none when all is done or stopped.
  std::optional<Schedule::Job> next_job();
  void run_job(const Schedule::Job& job);
  // The index pages of `galleries`, in their order.
  std::vector<PageState> page_states(const std::vector<std::size_t>& galleries) const;
  // The gallery's index run, in the folder the walk found.
  IndexRunResult index_run(std::size_t gallery);

  Tree& tree_;
  const copymaker::CopySettings& settings_;
  copymaker::ImagingSource& imaging_;
  IndexRunner& index_;
  Reporter& reporter_;
  std::stop_token stop_;
  std::vector<std::size_t> planned_;  // the gallery of each of the copy maker's folders

  // Lock order: the copy maker's listener lock, then this one; the
  // reporter's lock is never taken under it.
  std::mutex mutex_;
  std::condition_variable_any changed_;
  Schedule schedule_;  // keeps its state in the galleries, under mutex_
};

}  // namespace ombrelta::site
