#include "copies/reporter.h"

#include <signal.h>

#include <cstring>

#include "companion/signal_name.h"
#include "platform/platform.h"
#include "progress/lines.h"
#include "rules/report_lines.h"

namespace ombrelta::copies {

using copymaker::PictureReport;

Reporter::Reporter(const std::vector<copymaker::FolderPlan>& plans, bool dry_run, bool quiet,
                   progress::Streams streams)
    : plans_(plans),
      quiet_(quiet),
      streams_(std::move(streams)),
      display_(streams_.err_is_terminal && !quiet, streams_.err, streams_.clock) {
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

void Reporter::out(const std::string& line) {
  display_.clear();
  streams_.out(line + "\n");
}

void Reporter::err(const std::string& line) {
  display_.clear();
  streams_.err(line + "\n");
}

void Reporter::folder_problems() {
  const std::lock_guard lock(mutex_);
  for (const copymaker::FolderPlan& plan : plans_) {
    if (plan.problem.empty()) continue;
    failed_folder_ = true;
    err(folder_name(plan) + ": cannot be read: " + plan.problem);
  }
}

void Reporter::picture_done(const PictureReport& report) {
  const std::lock_guard lock(mutex_);
  ++counts_.done;
  counts_.done_bytes += plans_[report.folder].pictures[report.picture].stamp.size;
  counts_.copies += report.made.size();
  switch (report.outcome) {
    case PictureReport::Outcome::kUpToDate: ++counts_.up_to_date; break;
    case PictureReport::Outcome::kPassedOver: ++counts_.passed_over; break;
    case PictureReport::Outcome::kFailed: ++counts_.failed; break;
    case PictureReport::Outcome::kMade: break;
  }
  waiting_reports_.emplace(first_[report.folder] + report.picture, report);
  for (auto it = waiting_reports_.find(next_); it != waiting_reports_.end();
       it = waiting_reports_.find(next_)) {
    print(it->second);
    waiting_reports_.erase(it);
    ++next_;
  }
  display_.show(counts_);
}

void Reporter::print(const PictureReport& report) {
  for (const copymaker::OutputLine& line : copymaker::report_lines(
           plans_[report.folder].request.shown, plans_[report.folder].pictures[report.picture].name,
           report, counts_.dry_run, quiet_)) {
    if (line.stream == copymaker::OutputLine::Stream::kOut) {
      out(line.text);
    } else {
      err(line.text);
    }
  }
}

void Reporter::waiting(std::size_t folder) {
  const std::lock_guard lock(mutex_);
  if (!quiet_) err(folder_name(plans_[folder]) + ": waiting for another run in this folder to end");
}

void Reporter::stopped(int signal) {
  const std::lock_guard lock(mutex_);
  err("ombrelta-copies: stopped by " + companion::signal_name(signal) +
      ", unfinished copies removed");
}

int Reporter::finish() {
  const std::lock_guard lock(mutex_);
  display_.clear();
  if (!quiet_) streams_.out(progress::summary_line(counts_, streams_.clock()) + "\n");
  return counts_.failed > 0 || failed_folder_ ? 1 : 0;
}

}  // namespace ombrelta::copies
