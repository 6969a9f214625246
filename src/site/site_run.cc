// The run over a tree: the copy maker's pool for the copies, and the index
// runs in the schedule's order on threads of their own.
#include "site/site_run.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace ombrelta::site {

// The schedule is made from the galleries of `tree` and keeps its state in them, so `tree` must
// outlive the run.
SiteRun::SiteRun(Tree& tree, const copymaker::CopySettings& settings,
                 copymaker::ImagingSource& imaging, IndexRunner& index, Reporter& reporter,
                 std::stop_token stop)
    : tree_(tree),
      settings_(settings),
      imaging_(imaging),
      index_(index),
      reporter_(reporter),
      stop_(std::move(stop)),
      schedule_(tree.galleries) {}

// `report.folder` counts only the galleries with a plan, and planned_ turns it back into a gallery
// index. For example, when galleries 0 and 2 have no plan, planned_ is {1, 3} and folder 1 is
// gallery 3.
void SiteRun::picture_done(const copymaker::PictureReport& report) {
  reporter_.picture_done(planned_[report.folder], report);
}

void SiteRun::video_done(const copymaker::PictureReport& report) {
  reporter_.video_done(planned_[report.folder], report);
}

void SiteRun::video_progress(std::size_t folder, std::size_t video, double seconds, double length) {
  reporter_.video_progress(planned_[folder], video, seconds, length);
}

void SiteRun::waiting(std::size_t folder) { reporter_.copies_waiting(planned_[folder]); }

// Lets the schedule offer this gallery's index run and wakes the workers waiting in next_job.
void SiteRun::folder_done(std::size_t folder) {
  const std::lock_guard lock(mutex_);
  schedule_.copies_done(planned_[folder]);
  changed_.notify_all();
}

void SiteRun::execute() {
  std::vector<const copymaker::FolderPlan*> plans;
  {
    const std::lock_guard lock(mutex_);
    // Each gallery with a plan gets the next copy maker folder number. One without a plan is
    // marked at once as having its copies done, so its index run does not wait. planned_ is
    // complete before the copy thread starts, which is why the callbacks read it without the lock.
    for (std::size_t g = 0; g < tree_.galleries.size(); ++g) {
      if (auto& plan = tree_.galleries[g].plan) {
        planned_.push_back(g);
        plans.push_back(&*plan);
      } else {
        schedule_.copies_done(g);
      }
    }
  }
  // copies is declared before copier, so the copy thread is joined before copies is destroyed.
  copymaker::Run copies(settings_, imaging_, *this, stop_);
  std::jthread copier;
  if (!plans.empty()) {
    try {
      copier = std::jthread([&] { copies.execute(plans); });
    } catch (const std::system_error&) {
      // No thread for the copies: they are made first, here.
      copies.execute(plans);
    }
  }
  // The index runs wait for other programs, not for the processors: as many
  // as the jobs, beside the copy maker's workers. When not one can be
  // started, they run here.
  const std::size_t jobs = static_cast<std::size_t>(std::max(1, settings_.jobs));
  std::vector<std::jthread> workers;
  try {
    // There is one worker per job, but no more than the galleries. With 4 jobs and 2 galleries
    // this starts 2 threads; with no galleries it starts none. On return the workers are joined
    // first, then the copy thread.
    for (std::size_t i = 0; i < std::min(jobs, tree_.galleries.size()); ++i) {
      workers.emplace_back([this] { work(); });
    }
  } catch (const std::system_error&) {
    // Workers that did start take all the jobs between them; only when none started does this
    // thread run them.
    if (workers.empty()) work();
  }
}

std::optional<Schedule::Job> SiteRun::next_job() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_.stop_requested() || schedule_.all_done()) return std::nullopt;
    if (std::optional<Schedule::Job> job = schedule_.next()) return job;
    // Given stop_, the wait also ends on a stop request, and the loop then returns none.
    changed_.wait(lock, stop_, [&] { return schedule_.ready() || schedule_.all_done(); });
  }
}

void SiteRun::work() {
  while (const std::optional<Schedule::Job> job = next_job()) run_job(*job);
}

std::vector<PageState> SiteRun::page_states(const std::vector<std::size_t>& galleries) const {
  std::vector<PageState> states;
  for (const std::size_t n : galleries) {
    std::string why;
    const companion::UniqueFd dir = tree_.trail->open(tree_.galleries[n].folder, why);
    // A folder that cannot be opened gives a default PageState rather than being left out, so the
    // states keep the order of `galleries`.
    states.push_back(dir ? page_state(dir.get()) : PageState{});
  }
  return states;
}

IndexRunResult SiteRun::index_run(std::size_t g) {
  IndexRunResult result;
  const companion::UniqueFd dir = tree_.trail->open(tree_.galleries[g].folder, result.start_error);
  // When the folder cannot be opened, the result carries only start_error and nothing is run.
  if (!dir) return result;
  return index_.run_in(dir.get());
}

void SiteRun::run_job(const Schedule::Job& job) {
  const std::size_t g = job.gallery;
  Gallery& gallery = tree_.galleries[g];
  std::optional<IndexRunResult> result;
  if (settings_.dry_run) {
    // A dry run records status 0 without reading pages or running anything.
    result.emplace().status = 0;
  } else {
    std::vector<std::size_t> neighbours;
    {
      const std::lock_guard lock(mutex_);
      // The neighbours are copied under the lock, but their pages are read outside it because
      // reading opens folders. The lock is taken again to decide.
      neighbours = schedule_.neighbours(g);
    }
    std::vector<PageState> pages = page_states(neighbours);
    bool runs = false;
    {
      const std::lock_guard lock(mutex_);
      runs = schedule_.runs_index(job, std::move(pages));
    }
    if (runs) result = index_run(g);
  }
  bool done = false;
  {
    const std::lock_guard lock(mutex_);
    // After a stop, the job is neither recorded nor finished in the schedule.
    if (stop_.stop_requested()) return;
    if (result) gallery.state.run = std::move(*result);
    schedule_.finished(job, gallery.state.run.ok());
    // The schedule may leave the gallery not done after this job; only the job that completes it
    // reports it.
    done = schedule_.done(g);
    changed_.notify_all();
  }
  if (!done) return;
  // Done: nothing changes the gallery's state any more.
  reporter_.gallery_done(g, settings_.dry_run ? nullptr : &gallery.state.run);
  gallery.state.run.console = std::string();  // told: what it said is not kept
}

}  // namespace ombrelta::site
