#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "copymaker/plan.h"
#include "progress/display.h"
#include "progress/gallery_lines.h"
#include "progress/streams.h"
#include "rules/report.h"
#include "rules/report_lines.h"
#include "site/index_program.h"
#include "site/tree_walk.h"

namespace ombrelta::site {

// Tells the user how the run goes: the progress line; for each gallery, in
// walk order once it is done, the notes and failures of its copies and the
// block of its index run's console output (standard error), or in a dry run
// the gallery and its copies to make (standard output); the summary last.
// Calls may come from any thread.
class Reporter {
 public:
  // `plans`: one per gallery, or none when no copies are made.
  // After a stop of `stop`, no gallery's lines are printed any more.
  Reporter(const Tree& tree, const std::vector<copymaker::FolderPlan>& plans, bool dry_run,
           bool quiet, progress::Streams streams, std::stop_token stop = {});

  // Names the folders the walk could not look into. Call it before the run.
  void walk_problems();
  void picture_done(const copymaker::PictureReport& report);
  void copies_waiting(std::size_t gallery);
  // The gallery is done; `run` is its last index run, none in a dry run.
  void gallery_done(std::size_t gallery, const IndexRunResult* run);
  // After a stop by `signal`.
  void stopped(int signal);
  // Prints the summary line; returns the exit status.
  int finish();

 private:
  struct Pending {
    bool done = false;
    bool failed = false;
    // Each picture's place and lines, as they come.
    std::vector<std::pair<std::size_t, std::vector<copymaker::OutputLine>>> copy_lines;
    std::vector<copymaker::OutputLine> lines;  // the rest, after the copies
  };
  void print_ready();
  void print(const copymaker::OutputLine& line);
  std::vector<copymaker::OutputLine> index_lines(std::size_t gallery, const IndexRunResult& run);

  const Tree& tree_;
  const std::vector<copymaker::FolderPlan>& plans_;
  bool quiet_;
  progress::Streams streams_;
  progress::GalleryCounts counts_;
  progress::Display display_;
  bool failed_folder_ = false;
  std::vector<Pending> pending_;
  std::size_t next_ = 0;  // the next gallery to print
  std::stop_token stop_;
  // Held while output is written, which may block: taken after the copy
  // maker's listener lock, never by the stop itself.
  std::mutex mutex_;
};

}  // namespace ombrelta::site
