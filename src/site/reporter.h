#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "progress/gallery_lines.h"
#include "progress/ordered_output.h"
#include "progress/streams.h"
#include "rules/report.h"
#include "site/index_runner.h"
#include "site/tree_walk.h"

namespace ombrelta::site {

// Tells the user how the run goes: the progress line; for each gallery, in
// walk order once it is done, the notes and failures of its copies and the
// block of its index run's console output (standard error), or in a dry run
// the gallery and its copies to make (standard output); the summary last.
// Calls may come from any thread; none waits for the output to be written.
class Reporter {
 public:
  // After a stop of `stop`, no gallery's lines are printed any more.
  Reporter(const Tree& tree, bool dry_run, bool quiet, progress::Streams streams,
           std::stop_token stop = {});

  // Names the folders the walk could not look into: each is a failure. Call
  // it before the run.
  void walk_problems();
  // A picture of the gallery's plan is done.
  void picture_done(std::size_t gallery, const copymaker::PictureReport& report);
  // A video of the gallery's plan is done (see copymaker::PictureReport).
  void video_done(std::size_t gallery, const copymaker::PictureReport& report);
  // The web copy of video `video` of the gallery is made up to `seconds`
  // of its `length` (0 when unknown).
  void video_progress(std::size_t gallery, std::size_t video, double seconds, double length);
  void copies_waiting(std::size_t gallery);
  // The gallery is done; `run` is its last index run, none in a dry run.
  void gallery_done(std::size_t gallery, const IndexRunResult* run);
  // After a stop by `signal`.
  void stopped(int signal);
  // Prints the summary line; returns the exit status.
  int finish();
  // Keeps the paths of the copies, renditions and web copies made from now on, within
  // their galleries' folders ("thumbs/a.jpg"), for made().
  void keep_made();
  std::vector<std::string> made();
  // Those of one gallery.
  std::vector<std::string> made_in(std::size_t gallery);
  // Calls `done` with each gallery once it is done, after its lines are
  // said, on the thread that finished it. Call it before the run.
  void on_gallery_done(std::function<void(std::size_t gallery)> done) { done_ = std::move(done); }
  progress::GalleryCounts counts();
  // Returns once all that was said so far is written.
  void flush() { output_.flush(); }

 private:
  void said_done(std::size_t gallery, const IndexRunResult* run);
  std::vector<progress::OutputLine> index_lines(std::size_t gallery, const IndexRunResult& run);
  void show_progress();
  void count_made(std::size_t gallery, const copymaker::PictureReport& report);

  const Tree& tree_;
  bool quiet_;
  std::function<double()> clock_;
  // Lock order: mutex_, then the output's own; taken under the copy maker's
  // listener lock, never by the stop itself.
  std::mutex mutex_;
  progress::GalleryCounts counts_;
  std::vector<bool> failed_;  // of each gallery: its folder or a picture failed
  bool keep_made_ = false;
  std::vector<std::pair<std::size_t, std::string>> made_;  // by gallery
  std::function<void(std::size_t)> done_;
  progress::OrderedOutput output_;  // last: its writer reads the others' output
};

}  // namespace ombrelta::site
