#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "copymaker/run.h"
#include "copymaker/video_work.h"
#include "progress/counts.h"
#include "progress/ordered_output.h"
#include "progress/streams.h"

namespace ombrelta::copies {

// Tells the user how the run goes: the progress line; notes and failures
// on standard error and, in a dry run, the copies to make on standard output,
// picture by picture in the folders' listing order whatever order the
// pictures are done in; and the summary last. Calls may come from any
// thread; none waits for the output to be written.
class Reporter final : public copymaker::RunListener {
 public:
  Reporter(const std::vector<copymaker::FolderPlan>& plans, bool dry_run, bool quiet,
           progress::Streams streams);

  // Names the folders that cannot be read. Call it before the run.
  void folder_problems();
  void picture_done(const copymaker::PictureReport& report) override;
  void video_done(const copymaker::PictureReport& report) override;
  void video_progress(std::size_t folder, std::size_t video, double seconds,
                      double length) override;
  void waiting(std::size_t folder) override;
  // After a stop by `signal`.
  void stopped(int signal);
  // Prints the summary line; returns the exit status.
  int finish();
  // Returns once all that was said so far is written.
  void flush() { output_.flush(); }

 private:
  std::string folder_name(const copymaker::FolderPlan& plan) const;
  void show_progress();  // under mutex_

  const std::vector<copymaker::FolderPlan>& plans_;
  bool quiet_;
  std::function<double()> clock_;
  // Lock order: mutex_, then the output's own.
  std::mutex mutex_;
  progress::Counts counts_;
  bool failed_folder_ = false;
  // The place of each folder's first picture in the output; its videos
  // follow its pictures.
  std::vector<std::size_t> first_;
  progress::OrderedOutput output_;  // last: its writer reads the others' output
};

}  // namespace ombrelta::copies
