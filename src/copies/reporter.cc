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

std::size_t pictures_in(const std::vector<copymaker::FolderPlan>& plans) {
  std::size_t n = 0;
  for (const copymaker::FolderPlan& plan : plans) n += plan.pictures.size();
  return n;
}

}  // namespace

Reporter::Reporter(const std::vector<copymaker::FolderPlan>& plans, bool dry_run, bool quiet,
                   progress::Streams streams)
    : plans_(plans),
      quiet_(quiet),
      clock_(streams.clock),
      output_(pictures_in(plans), streams, streams.err_is_terminal && !quiet) {
  counts_.dry_run = dry_run;
  for (const copymaker::FolderPlan& plan : plans_) {
    first_.push_back(counts_.total);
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
    failed_folder_ = true;
    output_.say(
        {OutputLine::Stream::kErr, folder_name(plan) + ": cannot be read: " + plan.problem});
  }
}

void Reporter::picture_done(const PictureReport& report) {
  const std::lock_guard lock(mutex_);
  ++counts_.done;
  counts_.done_bytes += plans_[report.folder].pictures[report.picture].stamp.size;
  for (const copymaker::CopyMade& made : report.made) {
    ++(made.rendition ? counts_.renditions : counts_.copies);
  }
  switch (report.outcome) {
    case PictureReport::Outcome::kUpToDate: ++counts_.up_to_date; break;
    case PictureReport::Outcome::kPassedOver: ++counts_.passed_over; break;
    case PictureReport::Outcome::kFailed: ++counts_.failed; break;
    case PictureReport::Outcome::kMade: break;
  }
  const std::size_t place = first_[report.folder] + report.picture;
  const copymaker::FolderPlan& plan = plans_[report.folder];
  output_.post(place, 0,
               copymaker::report_lines(plan.request.shown, plan.pictures[report.picture].name,
                                       report, counts_.dry_run, quiet_));
  output_.complete(place);
  output_.progress([counts = counts_](double s) { return progress::progress_line(counts, s); },
                   counts_.done >= counts_.total);
}

void Reporter::waiting(std::size_t folder) {
  if (quiet_) return;
  output_.say({OutputLine::Stream::kErr, copymaker::waiting_line(folder_name(plans_[folder]))});
}

void Reporter::stopped(int signal) {
  output_.say({OutputLine::Stream::kErr, "ombrelta-copies: stopped by " +
                                             companion::signal_name(signal) +
                                             ", unfinished copies removed"});
  output_.flush();
}

int Reporter::finish() {
  const std::lock_guard lock(mutex_);
  if (!quiet_) {
    output_.say({OutputLine::Stream::kOut, progress::summary_line(counts_, clock_())});
  }
  output_.flush();
  return counts_.failed > 0 || failed_folder_ ? 1 : 0;
}

}  // namespace ombrelta::copies
