// What ombrelta-site tells the user: each gallery's lines in walk order,
// the progress line and the summary.
#include "site/reporter.h"

#include <limits>

#include "companion/signal_name.h"
#include "platform/platform.h"
#include "progress/lines.h"
#include "rules/report_lines.h"
#include "site/run_output.h"

namespace ombrelta::site {

namespace {

using progress::OutputLine;
using Stream = OutputLine::Stream;

// The order of a gallery's lines: the dry run's line, its pictures' lines
// in listing order, then the rest.
constexpr std::size_t kHeading = 0;
// Slot 0 is kHeading, so picture 0 posts at slot 1, picture 1 at slot 2, and so on.
std::size_t picture_order(std::size_t picture) { return picture + 1; }
// Its videos' lines after its pictures'.
std::size_t video_order(const copymaker::FolderPlan& plan, std::size_t video) {
  // With 3 pictures they take slots 1 to 3, and video 0 takes slot 4.
  return plan.pictures.size() + 1 + video;
}
// The largest slot, so the folder problem and the index block come after every picture and video
// line of the gallery.
constexpr std::size_t kLast = std::numeric_limits<std::size_t>::max();

}  // namespace

// `failed_` and the ordered output get one entry per gallery, indexed like `tree.galleries`. The
// progress line is drawn only when standard error is a terminal and --quiet is off.
Reporter::Reporter(const Tree& tree, bool dry_run, bool quiet, progress::Streams streams,
                   std::stop_token stop)
    : tree_(tree),
      quiet_(quiet),
      clock_(streams.clock),
      failed_(tree.galleries.size()),
      output_(tree.galleries.size(), streams, streams.err_is_terminal && !quiet, std::move(stop)) {
  // Totals are summed up front from the plans, so progress can show done against total. A gallery
  // without a plan adds nothing.
  counts_.total = tree.galleries.size();
  counts_.pictures.dry_run = dry_run;
  for (const Gallery& gallery : tree.galleries) {
    if (!gallery.plan) continue;
    counts_.pictures.total += gallery.plan->pictures.size();
    for (const copymaker::PicturePlan& picture : gallery.plan->pictures)
      counts_.pictures.total_bytes += picture.stamp.size;
  }
}

// The lambda holds a copy of counts_, taken under mutex_, so the output can draw the line later
// without that lock. The second argument is true once every gallery is done.
void Reporter::show_progress() {
  output_.progress(
      [counts = counts_](double s) { return progress::gallery_progress_line(counts, s); },
      counts_.done == counts_.total);
}

// Takes mutex_ like the other calls, even though it runs before the run starts.
void Reporter::walk_problems() {
  const std::lock_guard lock(mutex_);
  for (const WalkProblem& problem : tree_.problems) {
    // A gallery's folder fails that gallery, counted once it is done.
    if (problem.gallery) {
      // Counted later, in said_done, together with the gallery's other failures, so a gallery adds
      // at most one to `failed`.
      failed_[*problem.gallery] = true;
    } else {
      ++counts_.failed;
    }
    output_.say({Stream::kErr, console_safe(problem.shown) + ": cannot be read: " + problem.text});
  }
}

// Dereferences the gallery's plan, so it is only for galleries that have one, and `report.picture`
// must index that plan's pictures.
void Reporter::picture_done(std::size_t g, const copymaker::PictureReport& report) {
  const std::lock_guard lock(mutex_);
  const copymaker::FolderPlan& plan = *tree_.galleries[g].plan;
  progress::Counts& pictures = counts_.pictures;
  ++pictures.done;
  pictures.done_bytes += plan.pictures[report.picture].stamp.size;
  count_made(g, report);
  if (report.outcome == copymaker::PictureReport::Outcome::kFailed) failed_[g] = true;
  // Posted at the picture's own slot, so its lines come out in listing order whatever order the
  // pictures finish in.
  output_.post(g, picture_order(report.picture),
               copymaker::report_lines(plan.request.shown, plan.pictures[report.picture].name,
                                       report, pictures.dry_run, quiet_));
  show_progress();
}

// Runs with mutex_ held by its callers. A made file counts as a video first, else as a rendition,
// else as a copy.
void Reporter::count_made(std::size_t g, const copymaker::PictureReport& report) {
  progress::Counts& pictures = counts_.pictures;
  for (const copymaker::CopyMade& made : report.made) {
    ++(made.video ? pictures.videos : made.rendition ? pictures.renditions : pictures.copies);
    // Paths are kept only after keep_made(); earlier ones are not kept.
    if (keep_made_) made_.emplace_back(g, made.path);
  }
}

void Reporter::video_done(std::size_t g, const copymaker::PictureReport& report) {
  const std::lock_guard lock(mutex_);
  const copymaker::FolderPlan& plan = *tree_.galleries[g].plan;
  const auto& videos = plan.videos.videos;
  // An index past the plan's video list has no source to name, so its lines get an empty name
  // instead of reading out of range.
  const bool gone = report.picture >= videos.size();
  count_made(g, report);
  // The video is done, so its text leaves the progress line.
  counts_.pictures.video.clear();
  if (report.outcome == copymaker::PictureReport::Outcome::kFailed) failed_[g] = true;
  output_.post(g, video_order(plan, report.picture),
               copymaker::report_lines(plan.request.shown,
                                       gone ? std::string() : videos[report.picture].plan.source,
                                       report, counts_.pictures.dry_run, quiet_));
  show_progress();
}

// Unlike video_done, no range check is made: `video` must index the plan's videos.
void Reporter::video_progress(std::size_t g, std::size_t video, double seconds, double length) {
  const std::lock_guard lock(mutex_);
  const copymaker::FolderPlan& plan = *tree_.galleries[g].plan;
  counts_.pictures.video = progress::video_progress_text(
      console_safe(plan.request.shown + plan.videos.videos[video].plan.source), seconds, length);
  show_progress();
}

void Reporter::keep_made() {
  const std::lock_guard lock(mutex_);
  keep_made_ = true;
}

// All kept paths, in the order they were made, across galleries.
std::vector<std::string> Reporter::made() {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& made : made_) paths.push_back(made.second);
  return paths;
}

std::vector<std::string> Reporter::made_in(std::size_t gallery) {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [g, path] : made_) {
    if (g == gallery) paths.push_back(path);
  }
  return paths;
}

progress::GalleryCounts Reporter::counts() {
  const std::lock_guard lock(mutex_);
  return counts_;
}

// Takes no lock: it reads only `quiet_` and the tree.
void Reporter::copies_waiting(std::size_t g) {
  if (quiet_) return;
  output_.say({Stream::kErr, copymaker::waiting_line(console_safe(tree_.galleries[g].shown))});
}

// Called from said_done with mutex_ held, since it adds to counts_.warnings. Only one reason is
// added, the first that applies: start error, wait error, signal, then the status. The status is
// added only when the run said nothing; for example, a run ending with status 3 after printing
// lines shows those lines alone.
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
  // No heading is posted for an empty block. With --quiet, a successful run's block is dropped
  // while a failed one is still shown.
  if (said.empty() || (quiet_ && run.ok())) return lines;
  lines.push_back({Stream::kErr, console_safe(tree_.galleries[g].shown) + ":"});
  for (const std::string& line : said) lines.push_back({Stream::kErr, "  " + line});
  return lines;
}

// said_done releases mutex_ before `done_` is called. Because std::mutex is not recursive, this
// lets the callback call counts() or made_in() without locking itself.
void Reporter::gallery_done(std::size_t g, const IndexRunResult* run) {
  said_done(g, run);
  if (done_) done_(g);
}

void Reporter::said_done(std::size_t g, const IndexRunResult* run) {
  const std::lock_guard lock(mutex_);
  const Gallery& gallery = tree_.galleries[g];
  bool failed = failed_[g];
  std::vector<OutputLine> lines;
  // A dry run's gallery line takes slot 0, ahead of its copy lines.
  if (counts_.pictures.dry_run) {
    output_.post(g, kHeading, {{Stream::kOut, console_safe(gallery.shown) + ": to index"}});
  }
  // A problem in the plan fails the gallery even when its index run went well.
  if (gallery.plan && !gallery.plan->problem.empty()) {
    failed = true;
    lines.push_back(
        {Stream::kErr, console_safe(gallery.shown) + ": cannot be read: " + gallery.plan->problem});
  }
  // Without a run, as in a dry run, the gallery counts as indexed.
  if (run == nullptr) {
    ++counts_.indexed;
  } else {
    if (run->ok()) ++counts_.indexed;
    if (!run->ok()) failed = true;
    for (OutputLine& line : index_lines(g, *run)) lines.push_back(std::move(line));
  }
  // Walk problems, failed pictures and videos, the plan problem and a failed run together add one
  // failure for the gallery.
  if (failed) ++counts_.failed;
  ++counts_.done;
  // complete() comes after the last post, so the gallery is finished for the ordered output only
  // once all its lines are in.
  output_.post(g, kLast, std::move(lines));
  output_.complete(g);
  show_progress();
}

// Takes no mutex_, keeping to the lock rule noted on it. The flush writes the line out before main
// returns.
void Reporter::stopped(int signal) {
  output_.say({Stream::kErr, "ombrelta-site: stopped by " + companion::signal_name(signal) +
                                 ", unfinished pages and copies removed"});
  output_.flush();
}

// Exit status 1 when any gallery or folder failed, otherwise 0; with --quiet the summary is left
// out but the status stays.
int Reporter::finish() {
  const std::lock_guard lock(mutex_);
  if (!quiet_) {
    output_.say({Stream::kOut, progress::gallery_summary_line(counts_, clock_())});
  }
  output_.flush();
  return counts_.failed > 0 ? 1 : 0;
}

}  // namespace ombrelta::site
