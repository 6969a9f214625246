// A run of the copy maker: folders opened in order, pictures on a pool of workers.
#include "copymaker/run.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "copymaker/picture_work.h"
#include "copymaker/video_work.h"
#include "videos/ffmpeg_tools.h"

namespace ombrelta::copymaker {

namespace {

// The pictures of a folder, the largest files first: the last pictures to be
// done are small ones, so that no worker finishes long after the others.
std::vector<std::size_t> largest_files_first(const FolderPlan& plan) {
  std::vector<std::size_t> order(plan.pictures.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plan.pictures[a].stamp.size > plan.pictures[b].stamp.size;
  });
  return order;
}

}  // namespace

Run::Run(const CopySettings& settings, ImagingSource& imaging, RunListener& listener,
         std::stop_token stop, videos::VideoTools* video_tools)
    : settings_(settings),
      imaging_(imaging),
      listener_(listener),
      video_tools_(video_tools),
      stop_(std::move(stop)),
      unfinished_(stop_),
      decode_memory_(decode_budget(companion::memory_limits(), settings.jobs), stop_) {}

void Run::report(const PictureReport& report) {
  const std::lock_guard lock(listener_mutex_);
  listener_.picture_done(report);
}

void Run::folder_done(std::size_t folder) {
  const std::lock_guard lock(listener_mutex_);
  listener_.folder_done(folder);
}

videos::VideoTools& Run::video_tools() {
  if (video_tools_ == nullptr) {
    own_video_tools_ = std::make_unique<videos::FfmpegTools>(videos::ToolPaths::from_path());
    video_tools_ = own_video_tools_.get();
  }
  return *video_tools_;
}

// False when not one worker could be started: the pictures are then done
// by the caller, one by one. A worker that cannot be started leaves the
// work to those that were.
bool Run::start_workers(std::size_t jobs) {
  for (std::size_t i = 0; i < jobs; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  return !workers_.empty();
}

void Run::execute(const std::vector<FolderPlan>& plans) {
  std::vector<const FolderPlan*> all;
  for (const FolderPlan& plan : plans) all.push_back(&plan);
  execute(all);
}

void Run::execute(const std::vector<const FolderPlan*>& plans) {
  const std::size_t jobs = static_cast<std::size_t>(std::max(1, settings_.jobs));
  // Enough waiting pictures that no worker idles while the next folder is
  // opened, few enough that few folders are open at once.
  const std::size_t queue_limit = 2 * jobs;
  folders_.clear();
  folders_.resize(plans.size());
  dispatched_ = false;
  bool started = false;  // the workers, with the first picture to hand over
  bool workers = false;

  for (std::size_t f = 0; f < plans.size() && !stopped(); ++f) {
    const FolderPlan& plan = *plans[f];
    if (!plan.problem.empty()) {
      folder_done(f);
      continue;
    }
    auto folder = std::make_unique<ActiveFolder>(plan, settings_, f);
    const companion::Result<> opened = folder->open(stop_, [&] {
      const std::lock_guard lock(listener_mutex_);
      listener_.waiting(f);
    });
    // A folder that cannot be opened or locked is gone through all the
    // same: each of its pictures fails with the reason.
    if (opened.stopped()) break;
    ActiveFolder* active = folder.get();
    const bool videos = has_video_work(plan);
    {
      const std::lock_guard lock(queue_mutex_);
      folders_[f] = std::move(folder);
      active->remaining = plan.pictures.size() + (videos ? 1 : 0);
    }
    if (active->remaining == 0) {
      active->close(unfinished_);
      {
        const std::lock_guard lock(queue_mutex_);
        folders_[f].reset();
      }
      folder_done(f);
      continue;
    }
    for (const std::size_t p : largest_files_first(plan)) {
      // Pictures decided from the fact files alone are done here: a run
      // with nothing to do hands no picture to a worker.
      PictureTask task(*active, p);
      if (auto report = decide_from_memory(task)) {
        this->report(*report);
        finish(*active);
        continue;
      }
      if (!started) {
        started = true;
        video_tools();  // found before the workers share it
        workers = start_workers(jobs);
      }
      if (!workers) {
        if (stopped()) break;
        this->report(work_on_picture(task, imaging_, unfinished_, decode_memory_, *video_tools_));
        finish(*active);
        continue;
      }
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, stop_, [&] { return queue_.size() < queue_limit; });
      if (stopped()) break;
      queue_.push_back(std::move(task));
      queue_changed_.notify_all();
    }
    if (stopped()) break;
    if (videos) {
      // ffmpeg's threads are as many as the workers.
      if (settings_.processors < 2 * static_cast<int>(jobs)) wait_until_idle();
      if (stopped()) break;
      work_on_videos(
          *active, video_tools(), unfinished_,
          [&](const PictureReport& report) {
            const std::lock_guard lock(listener_mutex_);
            listener_.video_done(report);
          },
          [&](std::size_t video, double seconds, double length) {
            const std::lock_guard lock(listener_mutex_);
            listener_.video_progress(f, video, seconds, length);
          });
      if (stopped()) break;
      finish(*active);
    }
  }
  {
    const std::lock_guard lock(queue_mutex_);
    dispatched_ = true;
    queue_changed_.notify_all();
  }
  workers_.clear();  // joins them
  // After a stop, folders whose pictures were not all done are still open.
  for (auto& folder : folders_) {
    if (folder) folder.reset();
  }
}

void Run::work() {
  for (;;) {
    PictureTask task;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, stop_, [&] { return !queue_.empty() || dispatched_; });
      // Woken with nothing to do: all is handed over, or the stop came.
      if (queue_.empty() || stopped()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
      queue_changed_.notify_all();
    }
    report(work_on_picture(task, imaging_, unfinished_, decode_memory_, *video_tools_));
    finish(*task.folder);
    const std::lock_guard lock(queue_mutex_);
    --busy_;
    queue_changed_.notify_all();
  }
}

void Run::wait_until_idle() {
  std::unique_lock lock(queue_mutex_);
  queue_changed_.wait(lock, stop_, [&] { return queue_.empty() && busy_ == 0; });
}

void Run::finish(ActiveFolder& folder) {
  if (--folder.remaining > 0) return;
  const std::size_t index = folder.index();
  folder.close(unfinished_);
  {
    const std::lock_guard lock(queue_mutex_);
    folders_[index].reset();
  }
  folder_done(index);
}

}  // namespace ombrelta::copymaker
