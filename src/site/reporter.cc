#include "site/reporter.h"

#include <algorithm>

#include "companion/signal_name.h"
#include "platform/platform.h"
#include "site/run_output.h"

namespace ombrelta::site {

namespace {

using copymaker::OutputLine;
using Stream = OutputLine::Stream;

}  // namespace

Reporter::Reporter(const Tree& tree, const std::vector<copymaker::FolderPlan>& plans, bool dry_run,
                   bool quiet, progress::Streams streams, std::stop_token stop)
    : tree_(tree),
      plans_(plans),
      quiet_(quiet),
      streams_(std::move(streams)),
      display_(streams_.err_is_terminal && !quiet, streams_.err, streams_.clock),
      pending_(tree.galleries.size()),
      stop_(std::move(stop)) {
  counts_.total = tree.galleries.size();
  counts_.pictures.dry_run = dry_run;
  for (const copymaker::FolderPlan& plan : plans_) {
    counts_.pictures.total += plan.pictures.size();
    for (const copymaker::PicturePlan& picture : plan.pictures)
      counts_.pictures.total_bytes += picture.stamp.size;
  }
}

void Reporter::print(const OutputLine& line) {
  display_.clear();
  (line.stream == Stream::kOut ? streams_.out : streams_.err)(line.text + "\n");
}

void Reporter::walk_problems() {
  const std::lock_guard lock(mutex_);
  for (const WalkProblem& problem : tree_.problems) {
    failed_folder_ = true;
    print({Stream::kErr, console_safe(problem.shown) + ": cannot be read: " + problem.text});
  }
}

void Reporter::picture_done(const copymaker::PictureReport& report) {
  const std::lock_guard lock(mutex_);
  progress::Counts& pictures = counts_.pictures;
  ++pictures.done;
  pictures.done_bytes += plans_[report.folder].pictures[report.picture].stamp.size;
  pictures.copies += report.made.size();
  Pending& pending = pending_[report.folder];
  if (report.outcome == copymaker::PictureReport::Outcome::kFailed) pending.failed = true;
  pending.copy_lines.emplace_back(
      report.picture, copymaker::report_lines(plans_[report.folder].request.shown,
                                              plans_[report.folder].pictures[report.picture].name,
                                              report, pictures.dry_run, quiet_));
  display_.show([&](double s) { return progress::gallery_progress_line(counts_, s); }, false);
}

void Reporter::copies_waiting(std::size_t g) {
  const std::lock_guard lock(mutex_);
  if (!quiet_) {
    print({Stream::kErr, console_safe(tree_.galleries[g].shown) +
                             ": waiting for another run in this folder to end"});
  }
}

std::vector<OutputLine> Reporter::index_lines(std::size_t g, const IndexRunResult& run) {
  const RunOutput output = read_run_output(run.console);
  std::vector<std::string> said = output.lines;
  if (!run.start_error.empty()) {
    said.push_back("the index program could not be started: " + run.start_error);
  } else if (!run.wait_error.empty()) {
    said.push_back("the end of the index program could not be seen: " + run.wait_error);
  } else if (run.signal != 0) {
    said.push_back("the index program was ended by " + companion::signal_name(run.signal));
  } else if (!run.ok() && said.empty()) {
    said.push_back("the index program ended with status " + std::to_string(run.status));
  }
  counts_.warnings += output.case_warnings;
  std::vector<OutputLine> lines;
  if (said.empty() || (quiet_ && run.ok())) return lines;
  lines.push_back({Stream::kErr, console_safe(tree_.galleries[g].shown) + ":"});
  for (const std::string& line : said) lines.push_back({Stream::kErr, "  " + line});
  return lines;
}

void Reporter::gallery_done(std::size_t g, const IndexRunResult* run) {
  const std::lock_guard lock(mutex_);
  Pending& pending = pending_[g];
  const Gallery& gallery = tree_.galleries[g];
  if (!plans_.empty() && !plans_[g].problem.empty()) {
    pending.failed = true;
    pending.lines.push_back(
        {Stream::kErr, console_safe(gallery.shown) + ": cannot be read: " + plans_[g].problem});
  }
  if (run == nullptr) {
    ++counts_.indexed;
  } else {
    if (run->ok()) ++counts_.indexed;
    if (!run->ok()) pending.failed = true;
    for (OutputLine& line : index_lines(g, *run)) pending.lines.push_back(std::move(line));
  }
  if (pending.failed) ++counts_.failed;
  pending.done = true;
  ++counts_.done;
  print_ready();
  display_.show([&](double s) { return progress::gallery_progress_line(counts_, s); },
                counts_.done == counts_.total);
}

// Prints the galleries done, in walk order, up to the first one not done.
void Reporter::print_ready() {
  if (stop_.stop_requested()) return;
  for (; next_ < pending_.size() && pending_[next_].done; ++next_) {
    Pending& pending = pending_[next_];
    if (counts_.pictures.dry_run) {
      print({Stream::kOut, console_safe(tree_.galleries[next_].shown) + ": to index"});
    }
    std::sort(pending.copy_lines.begin(), pending.copy_lines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& picture : pending.copy_lines) {
      for (const OutputLine& line : picture.second) print(line);
    }
    for (const OutputLine& line : pending.lines) print(line);
    // Printed: what it held is not needed any more.
    pending.copy_lines = {};
    pending.lines = {};
  }
}

void Reporter::stopped(int signal) {
  const std::lock_guard lock(mutex_);
  print({Stream::kErr, "ombrelta-site: stopped by " + companion::signal_name(signal) +
                           ", unfinished pages and copies removed"});
}

int Reporter::finish() {
  const std::lock_guard lock(mutex_);
  display_.clear();
  if (!quiet_) streams_.out(progress::gallery_summary_line(counts_, streams_.clock()) + "\n");
  return counts_.failed > 0 || failed_folder_ ? 1 : 0;
}

}  // namespace ombrelta::site
