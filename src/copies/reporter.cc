// What ombrelta-copies tells the user: the pictures' lines in listing
// order, the progress line and the summary.
#include "copies/reporter.h"

#include "companion/signal_name.h"
#include "platform/platform.h"
#include "progress/lines.h"
#include "rules/report_lines.h"

namespace ombrelta::copies {

namespace {

using copymaker::PictureReport;
using progress::OutputLine;

// The places of a folder's videos in the output, after its pictures: one
// for each video and one for the web copies whose videos have gone.
std::size_t video_places(const copymaker::FolderPlan& plan) {
  // One place for each video plus one for the gone web copies, so 3 videos give 4 places; none
  // when the folder has no video work.
  return copymaker::has_video_work(plan) ? plan.videos.videos.size() + 1 : 0;
}

// The total number of output places, which sizes the ordered output before any report arrives.
std::size_t places_in(const std::vector<copymaker::FolderPlan>& plans) {
  std::size_t n = 0;
  for (const copymaker::FolderPlan& plan : plans) n += plan.pictures.size() + video_places(plan);
  return n;
}

// Counts the outcome of a picture or video.
void count(progress::Counts& counts, const PictureReport& report) {
  for (const copymaker::CopyMade& made : report.made) {
    // A web copy counts as a video and a rendition as a rendition; any other made file counts as a
    // copy, and one report may add several.
    ++(made.video ? counts.videos : made.rendition ? counts.renditions : counts.copies);
  }
  switch (report.outcome) {
    case PictureReport::Outcome::kUpToDate: ++counts.up_to_date; break;
    case PictureReport::Outcome::kPassedOver: ++counts.passed_over; break;
    case PictureReport::Outcome::kFailed: ++counts.failed; break;
    // Adds nothing here: its made files were already counted above.
    case PictureReport::Outcome::kMade: break;
  }
}

}  // namespace

Reporter::Reporter(const std::vector<copymaker::FolderPlan>& plans, bool dry_run, bool quiet,
                   progress::Streams streams)
    : plans_(plans),
      quiet_(quiet),
      clock_(streams.clock),
      output_(places_in(plans), streams, streams.err_is_terminal && !quiet) {
  counts_.dry_run = dry_run;
  std::size_t places = 0;
  for (const copymaker::FolderPlan& plan : plans_) {
    // Places follow the same order as places_in, a folder's pictures and then its videos: with 5
    // pictures and 3 videos in the first folder, the second starts at 9.
    first_.push_back(places);
    places += plan.pictures.size() + video_places(plan);
    // Only pictures make up the total, so progress by count is complete once every picture is
    // done.
    counts_.total += plan.pictures.size();
    for (const copymaker::PicturePlan& picture : plan.pictures)
      counts_.total_bytes += picture.stamp.size;
  }
}

std::string Reporter::folder_name(const copymaker::FolderPlan& plan) const {
  return console_safe(plan.request.path);
}

void Reporter::folder_problems() {
  const std::lock_guard lock(mutex_);
  for (const copymaker::FolderPlan& plan : plans_) {
    if (plan.problem.empty()) continue;
    // Kept for finish(): a folder that cannot be read makes the exit status 1 even when no picture
    // failed.
    failed_folder_ = true;
    output_.say(
        {OutputLine::Stream::kErr, folder_name(plan) + ": cannot be read: " + plan.problem});
  }
}

void Reporter::picture_done(const PictureReport& report) {
  const std::lock_guard lock(mutex_);
  ++counts_.done;
  // The picture's size feeds the progress by bytes, against total_bytes.
  counts_.done_bytes += plans_[report.folder].pictures[report.picture].stamp.size;
  count(counts_, report);
  // Each picture has a fixed place, so its lines come out in listing order whatever order the
  // pictures finish in; complete() lets the output move past it.
  const std::size_t place = first_[report.folder] + report.picture;
  const copymaker::FolderPlan& plan = plans_[report.folder];
  output_.post(place, 0,
               copymaker::report_lines(plan.request.shown, plan.pictures[report.picture].name,
                                       report, counts_.dry_run, quiet_));
  output_.complete(place);
  show_progress();
}

void Reporter::video_done(const PictureReport& report) {
  const std::lock_guard lock(mutex_);
  const copymaker::FolderPlan& plan = plans_[report.folder];
  const auto& videos = plan.videos.videos;
  // An index one past the last video marks the report for the web copies whose videos have gone.
  const bool gone = report.picture >= videos.size();
  // The report of the gone web copies is no video's: only its failures count.
  if (!gone || report.outcome == PictureReport::Outcome::kFailed) count(counts_, report);
  // The video's own progress text ends with it, so the progress line can show the run finished.
  counts_.video.clear();
  const std::size_t place = first_[report.folder] + plan.pictures.size() + report.picture;
  output_.post(place, 0,
               copymaker::report_lines(plan.request.shown,
                                       gone ? std::string() : videos[report.picture].plan.source,
                                       report, counts_.dry_run, quiet_));
  output_.complete(place);
  show_progress();
}

void Reporter::video_progress(std::size_t folder, std::size_t video, double seconds,
                              double length) {
  const std::lock_guard lock(mutex_);
  const copymaker::FolderPlan& plan = plans_[folder];
  counts_.video = progress::video_progress_text(
      console_safe(plan.request.shown + plan.videos.videos[video].plan.source), seconds, length);
  show_progress();
}

void Reporter::show_progress() {
  // The counts are copied into the closure, so the line is drawn from this moment's counts, not
  // from counts_ as later calls change it; it is final once every picture is done and no video is
  // running.
  output_.progress([counts = counts_](double s) { return progress::progress_line(counts, s); },
                   counts_.done >= counts_.total && counts_.video.empty());
}

void Reporter::waiting(std::size_t folder) {
  // A quiet run says nothing of waiting for a folder.
  if (quiet_) return;
  output_.say({OutputLine::Stream::kErr, copymaker::waiting_line(folder_name(plans_[folder]))});
}

void Reporter::stopped(int signal) {
  output_.say({OutputLine::Stream::kErr, "ombrelta-copies: stopped by " +
                                             companion::signal_name(signal) +
                                             ", unfinished copies removed"});
  // Flushed at once: after a stop the process ends by the signal within about a second, so the
  // line must be written before then.
  output_.flush();
}

int Reporter::finish() {
  const std::lock_guard lock(mutex_);
  if (!quiet_) {
    output_.say({OutputLine::Stream::kOut, progress::summary_line(counts_, clock_())});
  }
  output_.flush();
  // 1 when any picture or video failed, or a folder could not be read; otherwise 0.
  return counts_.failed > 0 || failed_folder_ ? 1 : 0;
}

}  // namespace ombrelta::copies
