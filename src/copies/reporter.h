#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "copymaker/run.h"
#include "progress/counts.h"
#include "progress/display.h"
#include "progress/streams.h"

namespace ombrelta::copies {

// Tells the user how the run goes: the progress line; notes and failures
// on standard error and, in a dry run, the copies to make on standard output,
// picture by picture in the folders' listing order whatever order the
// pictures are done in; and the summary last.
class Reporter final : public copymaker::RunListener {
 public:
  Reporter(const std::vector<copymaker::FolderPlan>& plans, bool dry_run, bool quiet,
           progress::Streams streams);

  // Names the folders that cannot be read. Call it before the run.
  void folder_problems();
  void picture_done(const copymaker::PictureReport& report) override;
  void waiting(std::size_t folder) override;
  // After a stop by `signal`.
  void stopped(int signal);
  // Prints the summary line; returns the exit status.
  int finish();

 private:
  void print(const copymaker::PictureReport& report);
  void out(const std::string& line);
  void err(const std::string& line);
  std::string folder_name(const copymaker::FolderPlan& plan) const;

  const std::vector<copymaker::FolderPlan>& plans_;
  bool quiet_;
  progress::Streams streams_;
  progress::Counts counts_;
  progress::Display display_;
  bool failed_folder_ = false;
  std::vector<std::size_t> first_;  // the place of each folder's first picture
  std::size_t next_ = 0;
  std::map<std::size_t, copymaker::PictureReport> waiting_reports_;
  // Held while output is written, which may block: taken under the copy
  // maker's listener lock, never by the stop itself.
  std::mutex mutex_;
};

}  // namespace ombrelta::copies
