#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "budget/decode_memory.h"
#include "copymaker/active_folder.h"
#include "copymaker/picture_work.h"
#include "copymaker/plan.h"
#include "copymaker/unfinished_files.h"
#include "imaging/imaging.h"
#include "rules/report.h"
#include "rules/settings.h"
#include "videos/video_tools.h"

namespace ombrelta::copymaker {

// Hears how a run goes. Its calls come one at a time, from any thread;
// folders are named by their place in the plans.
class RunListener {
 public:
  virtual ~RunListener() = default;
  // Every picture of the plans once, passed over ones included.
  virtual void picture_done(const PictureReport& report) = 0;
  // Another run holds the folder; this one waits until it is done.
  virtual void waiting(std::size_t folder) = 0;
  // Every planned folder once, after its last picture (at once for a folder
  // whose plan has a problem or that has no pictures): its fact files are
  // written and its lock is given up. Not called for folders a stop left.
  virtual void folder_done(std::size_t /*folder*/) {}
  // Every video of the plans once, then once for the folder's web copies
  // whose videos have gone (see PictureReport).
  virtual void video_done(const PictureReport& /*report*/) {}
  // The web copy of video `video` of folder `folder` is made up to
  // `seconds` of its `length` (0 when unknown).
  virtual void video_progress(std::size_t /*folder*/, std::size_t /*video*/, double /*seconds*/,
                              double /*length*/) {}
};

// Makes the copies of planned folders on one pool of `settings.jobs`
// workers, each working on one picture at a time. The folders are opened in
// order, only as many at once as keep the workers busy. A stop of `stop`
// (from any thread) lets no picture or copy start after it and removes every
// unfinished file at once.
//
// The videos of a folder are worked on by the thread that hands out the
// pictures, one after another, once its pictures are handed out, with
// `video_tools` (ffmpeg and ffprobe found in PATH when none is given). The
// pictures handed out go on beside a video only when `settings.processors`
// has room for the workers and ffmpeg's threads; else the video waits for
// them.
class Run {
 public:
  Run(const CopySettings& settings, ImagingSource& imaging, RunListener& listener,
      std::stop_token stop = {}, videos::VideoTools* video_tools = nullptr);

  // Returns when every picture is done, or soon after a stop. Folders whose
  // plan has a problem are passed over. The listener names the folders by
  // their place in `plans`.
  void execute(const std::vector<const FolderPlan*>& plans);
  void execute(const std::vector<FolderPlan>& plans);

  bool stopped() const { return stop_.stop_requested(); }

 private:
  void work();
  // Waits until no picture is handed out or worked on, or the stop.
  void wait_until_idle();
  bool start_workers(std::size_t jobs);
  // One picture of the folder is done.
  void finish(ActiveFolder& folder);
  void report(const PictureReport& report);
  void folder_done(std::size_t folder);
  videos::VideoTools& video_tools();

  const CopySettings& settings_;
  ImagingSource& imaging_;
  RunListener& listener_;
  videos::VideoTools* video_tools_;
  std::unique_ptr<videos::VideoTools> own_video_tools_;
  std::stop_token stop_;
  UnfinishedFiles unfinished_;
  // The memory the running decodes may take, from what the system allows.
  DecodeMemory decode_memory_;

  // Lock order: queue_mutex_ and listener_mutex_ are never held together.
  // The listener's own locks are taken under listener_mutex_: the stop
  // takes neither.
  std::mutex queue_mutex_;
  std::condition_variable_any queue_changed_;
  std::deque<PictureTask> queue_;
  std::size_t busy_ = 0;  // workers on a picture
  bool dispatched_ = false;
  std::vector<std::unique_ptr<ActiveFolder>> folders_;
  std::vector<std::jthread> workers_;  // none when none could be started

  std::mutex listener_mutex_;
};

}  // namespace ombrelta::copymaker
