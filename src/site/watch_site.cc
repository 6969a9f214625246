// ombrelta-site --watch: the whole pass, then the watch of the tree, its
// looks and walks on the loop's thread and its galleries' updates on
// threads of their own.
#include "site/watch_site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "companion/files.h"
#include "companion/folder_trail.h"
#include "companion/stop.h"
#include "progress/gallery_lines.h"
#include "progress/lines.h"
#include "progress/streams.h"
#include "progress/write_text.h"
#include "sandbox/imaging_client.h"
#include "site/gallery_plans.h"
#include "site/index_program.h"
#include "site/neighbour_pages.h"
#include "site/reporter.h"
#include "site/site_run.h"
#include "site/tree_walk.h"
#include "site/watch_lock.h"
#include "site/watch_signals.h"
#include "watch/file_systems.h"
#include "watch/held_tree.h"
#include "watch/inotify_source.h"
#include "watch/notices.h"
#include "watch/walker.h"
#include "watch/watch_loop.h"

namespace ombrelta::site {

namespace {

using progress::write_text;

std::vector<std::string> copy_folders(const Options& options) {
  std::vector<std::string> folders;
  for (const copymaker::CopySize& size : options.settings.sizes) folders.push_back(size.folder);
  return folders;
}

watch::Duration seconds(double s) {
  return std::chrono::duration_cast<watch::Duration>(std::chrono::duration<double>(s));
}

// "HH:MM:SS" of the local time now.
std::string clock_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// "HH:MM:SS PATH: indexed, R renditions made, V videos made, C copies made
// (T s)".
std::string update_line(const std::string& shown, const progress::GalleryCounts& counts,
                        double seconds) {
  return clock_time() + " " + shown + ": " + (counts.indexed > 0 ? "indexed" : "not indexed") +
         ", " + progress::renditions_text(counts.pictures) + ", " +
         progress::videos_text(counts.pictures) + ", " + progress::copies_text(counts.pictures) +
         " (" + progress::decimal_text(seconds) + " s)\n";
}

using Children = std::vector<std::pair<watch::FolderId, std::string>>;

// A gallery's update, with all it needs from the held tree, taken on the
// loop's thread.
struct UpdateJob {
  watch::FolderId gallery = 0;
  std::string shown;
  companion::UniqueFd dir;
  Children children;
  std::vector<companion::UniqueFd> child_dirs;
};

// A folder of the held tree as the whole pass finds it again: by the path
// the pass's walk gives its gallery.
struct PassFolder {
  watch::FolderId id = 0;
  Children children;
};

// What an update or the pass wrote in the gallery `dir`: the copies and
// renditions `made` (their paths in the gallery's folder), and the states
// it left the gallery's folder and the folders in it in.
void note_writes(watch::UpdateOutcome& outcome, watch::FolderId gallery, int dir,
                 const Children& children, const std::vector<companion::UniqueFd>& child_dirs,
                 const std::vector<std::string>& made) {
  for (const std::string& path : made) {
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) {
      outcome.written.emplace_back(gallery, path);
      continue;
    }
    // The copy folder too: it may be new.
    const std::string folder = path.substr(0, slash);
    outcome.written.emplace_back(gallery, folder);
    for (const auto& [child, name] : children) {
      if (name == folder) outcome.written.emplace_back(child, path.substr(slash + 1));
    }
  }
  watch::FolderState state;
  if (watch::read_folder_state(dir, state)) outcome.states.emplace_back(gallery, state);
  for (std::size_t i = 0; i < children.size(); ++i) {
    watch::FolderState child;
    if (child_dirs[i] && watch::read_folder_state(child_dirs[i].get(), child)) {
      outcome.states.emplace_back(children[i].first, child);
    }
  }
}

class SiteWatch final : public watch::Executor {
 public:
  SiteWatch(const Options& options, watch::HeldTree& tree, watch::Walker& walker,
            watch::WatchLoop& loop, copymaker::ImagingSource& imaging, IndexRunner& index,
            progress::Streams streams, std::stop_token stop)
      : options_(options),
        tree_(tree),
        walker_(walker),
        loop_(loop),
        imaging_(imaging),
        index_(index),
        streams_(std::move(streams)),
        stop_(std::move(stop)) {
    const std::size_t jobs = static_cast<std::size_t>(std::max(1, options.settings.jobs));
    for (std::size_t i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
  }

  ~SiteWatch() override {
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
    }
    ready_.notify_all();
    workers_.clear();  // joined
  }

  void start(const watch::Order& order) override;

 private:
  void walked(watch::Rescanned& walk);
  void start_pass();
  void pass();
  void pass_done(const Tree& tree, Reporter& report, std::size_t gallery);
  void work();
  void update(UpdateJob& job);

  const Options& options_;
  watch::HeldTree& tree_;
  watch::Walker& walker_;
  watch::WatchLoop& loop_;
  copymaker::ImagingSource& imaging_;
  IndexRunner& index_;
  progress::Streams streams_;
  std::stop_token stop_;
  bool started_ = false;  // the first whole walk is done
  // What the first walk found, said once the pass is done with the copy
  // folders the pass made.
  std::size_t walked_galleries_ = 0;
  std::size_t walked_folders_ = 0;
  std::string root_shown_;
  std::atomic<std::size_t> made_folders_ = 0;
  // Set before the pass starts, read by it.
  std::unordered_map<std::string, PassFolder> pass_folders_;
  std::jthread pass_;

  std::mutex mutex_;  // taken alone
  std::condition_variable_any ready_;
  std::deque<UpdateJob> jobs_;
  bool ending_ = false;
  std::vector<std::jthread> workers_;  // last: they use the others
};

void SiteWatch::walked(watch::Rescanned& walk) {
  for (const watch::WalkProblem& problem : walk.problems) {
    streams_.err("ombrelta-site: " + problem.shown + ": " + problem.text + "\n");
  }
  if (started_ || !walk.whole) return;
  started_ = true;
  for (const watch::FoundFolder& found : walk.found) {
    walked_galleries_ += found.state.gallery ? 1 : 0;
  }
  walked_folders_ = walk.found.size();
  root_shown_ = tree_.shown(watch::HeldTree::kRoot);
}

// The whole pass runs once the tree is watched, so that what others change
// meanwhile is seen: a change in a gallery after the pass ran it is not
// left for the next event. The plan holds every gallery as being updated
// until the pass reports it, with what the pass wrote there.
void SiteWatch::start_pass() {
  std::vector<watch::FolderId> stack{watch::HeldTree::kRoot};
  while (!stack.empty()) {
    const watch::FolderId f = stack.back();
    stack.pop_back();
    PassFolder& folder = pass_folders_[tree_.shown(f)];
    folder.id = f;
    for (const watch::FolderId child : tree_.children(f)) {
      folder.children.emplace_back(child, std::string(tree_.name(child)));
      stack.push_back(child);
    }
  }
  pass_ = std::jthread([this] { pass(); });
}

// The whole pass of today, as ombrelta-site runs it without --watch.
void SiteWatch::pass() {
  Tree tree = walk_tree(options_.root, copy_folders(options_));
  if (options_.copies) {
    plan_copies(tree, options_.settings.sizes, options_.settings.rendition_types,
                options_.settings.video_types);
  }
  Reporter report(tree, false, options_.quiet, streams_, stop_);
  report.keep_made();
  report.on_gallery_done([&](std::size_t g) { pass_done(tree, report, g); });
  report.walk_problems();
  SiteRun run(tree, options_.settings, imaging_, index_, report, stop_);
  run.execute();
  if (stop_.stop_requested()) return;
  report.finish();
  if (!options_.quiet) {
    const std::size_t folders = walked_folders_ + made_folders_;
    streams_.out("Watching " + std::to_string(walked_galleries_) +
                 (walked_galleries_ == 1 ? " gallery in " : " galleries in ") +
                 std::to_string(folders) + (folders == 1 ? " folder under " : " folders under ") +
                 root_shown_ + "\n");
  }
  loop_.post(watch::PassEnded{});
}

// The pass is done with a gallery: the plan may count what others changed
// there. A gallery the watch's walk did not find is released when the
// pass ends.
void SiteWatch::pass_done(const Tree& tree, Reporter& report, std::size_t g) {
  const Gallery& gallery = tree.galleries[g];
  const auto found = pass_folders_.find(gallery.path);
  if (found == pass_folders_.end()) return;
  std::string why;
  const companion::UniqueFd dir = tree.trail->open(gallery.folder, why);
  if (!dir) return;
  const PassFolder& folder = found->second;
  std::vector<companion::UniqueFd> child_dirs;
  for (const auto& child : folder.children) {
    child_dirs.push_back(companion::open_subfolder(dir.get(), child.second));
  }
  for (const std::string& name : copy_folders(options_)) {
    const bool known = std::any_of(folder.children.begin(), folder.children.end(),
                                   [&](const auto& child) { return child.second == name; });
    if (!known && companion::open_subfolder(dir.get(), name)) ++made_folders_;
  }
  watch::Updated done;
  done.gallery = folder.id;
  done.outcome.indexed = true;
  note_writes(done.outcome, folder.id, dir.get(), folder.children, child_dirs, report.made_in(g));
  loop_.post(std::move(done));
}

void SiteWatch::start(const watch::Order& order) {
  using Kind = watch::Order::Kind;
  const watch::FolderId f = order.folder;
  switch (order.kind) {
    case Kind::kCheck: loop_.post(walker_.check(f)); break;
    case Kind::kRescan: {
      watch::Rescanned found = walker_.rescan(f);
      walked(found);
      loop_.post(std::move(found));
      break;
    }
    case Kind::kWalkAll: {
      watch::Rescanned found = walker_.walk_all();
      walked(found);
      loop_.post(std::move(found));
      break;
    }
    case Kind::kForget: walker_.forget(f); break;
    case Kind::kSayUnwatched:
      streams_.err("ombrelta-site: " +
                   watch::unwatched_notice(tree_.shown(f), walker_.limit_reached(),
                                           watch::InotifySource::watch_limit(),
                                           walker_.watch_error(), seconds(options_.interval)) +
                   "\n");
      break;
    case Kind::kSayRemote: {
      std::string why;
      const companion::UniqueFd dir = tree_.open(f, why);
      const auto system = dir ? watch::unseen_writes_file_system_of(dir.get()) : std::nullopt;
      streams_.err("ombrelta-site: " +
                   watch::remote_notice(tree_.shown(f), system.value_or("a remote file system"),
                                        seconds(options_.interval)) +
                   "\n");
      break;
    }
    case Kind::kPass: start_pass(); break;
    case Kind::kUpdate: {
      UpdateJob job;
      job.gallery = f;
      job.shown = tree_.shown(f);
      std::string why;
      job.dir = tree_.open(f, why);
      for (const watch::FolderId child : tree_.children(f)) {
        companion::UniqueFd dir = tree_.open(child, why);
        if (!dir) continue;
        job.children.emplace_back(child, std::string(tree_.name(child)));
        job.child_dirs.push_back(std::move(dir));
      }
      {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
      }
      ready_.notify_one();
      break;
    }
  }
}

void SiteWatch::work() {
  for (;;) {
    std::optional<UpdateJob> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, stop_, [&] { return ending_ || !jobs_.empty(); });
      if (ending_ || stop_.stop_requested()) return;
      job.emplace(std::move(jobs_.front()));
      jobs_.pop_front();
    }
    update(*job);
  }
}

void SiteWatch::update(UpdateJob& job) {
  const auto began = std::chrono::steady_clock::now();
  watch::Updated done;
  done.gallery = job.gallery;
  watch::UpdateOutcome& outcome = done.outcome;
  struct stat st {};
  if (!job.dir || fstat(job.dir.get(), &st) != 0) {
    // Gone since the order: the looks find out what became of it.
    loop_.post(std::move(done));
    return;
  }
  // The gallery alone, reached from its own folder as the held tree gave it.
  companion::UniqueFd own(fcntl(job.dir.get(), F_DUPFD_CLOEXEC, 0));
  Tree tree;
  tree.trail = std::make_shared<const companion::FolderTrail>(std::move(own), st);
  Gallery& gallery = tree.galleries.emplace_back();
  gallery.path = job.shown;
  gallery.shown = job.shown;
  gallery.folder = companion::FolderTrail::kStart;
  if (options_.copies)
    plan_copies(tree, options_.settings.sizes, options_.settings.rendition_types,
                options_.settings.video_types);

  const PageState before = page_state(job.dir.get());
  Reporter reporter(tree, false, true, streams_, stop_);
  reporter.keep_made();
  SiteRun run(tree, options_.settings, imaging_, index_, reporter, stop_);
  run.execute();
  reporter.flush();
  if (stop_.stop_requested()) return;

  outcome.indexed = true;
  outcome.page_changed = page_state(job.dir.get()) != before;
  note_writes(outcome, job.gallery, job.dir.get(), job.children, job.child_dirs, reporter.made());
  if (!options_.quiet) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    streams_.out(update_line(job.shown, reporter.counts(), took.count()));
  }
  loop_.post(std::move(done));
}

}  // namespace

int watch_site(const Options& options, const std::string& program, const sigset_t& start_mask,
               const progress::Stopwatch& stopwatch) {
  companion::Stop stop;
  WatchSignals signals(stop);  // before any other thread
  const progress::Streams streams = progress::standard_streams(stopwatch);
  const std::string shown = options.root.empty() ? "." : options.root;

  companion::UniqueFd root(open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!root || fstat(root.get(), &st) != 0) {
    write_text(STDERR_FILENO,
               "ombrelta-site: " + shown + ": " + companion::error_text(errno) + "\n");
    return 1;
  }
  const WatchLock lock = take_watch_lock(st);
  if (!lock.taken()) {
    write_text(STDERR_FILENO, "ombrelta-site: " + shown + " is watched already" +
                                  (lock.holder != 0 ? " by process " + std::to_string(lock.holder)
                                                    : " (" + lock.why + ")") +
                                  "\n");
    return 1;
  }
  watch::InotifySource source;
  if (std::string why; !source.ready(why)) {
    write_text(STDERR_FILENO, "ombrelta-site: cannot watch " + shown + ": " + why + "\n");
    return 1;
  }

  const copymaker::CopySettings& settings = options.settings;
  sandbox::SandboxImaging imaging(
      sandbox::imaging_worker_command(), static_cast<std::size_t>(settings.jobs),
      sandbox::imaging_limits(settings.jobs, settings.max_seconds), stop.token());
  IndexProgram index(program, start_mask, stop.token(), [&stop] { return stop.signal(); });

  watch::HeldTree tree(std::move(root), st, shown);
  watch::Walker walker(tree, source, copy_folders(options));
  watch::PlanSettings plan_settings;
  plan_settings.settle = seconds(options.settle);
  plan_settings.interval = seconds(options.interval);
  plan_settings.jobs = static_cast<std::size_t>(std::max(1, settings.jobs));
  plan_settings.first_pass = true;
  watch::Plan plan(plan_settings, source.now());
  watch::WatchLoop loop(source, plan);
  signals.on_hangup([&loop] { loop.walk_again(); });
  {
    SiteWatch site(options, tree, walker, loop, imaging, index, streams, stop.token());
    if (!stop.token().stop_requested()) loop.run(site, stop.token());
  }  // its updates stopped and ended
  signals.on_hangup({});
  // The index runs remove their unfinished pages on the stop: a moment
  // for them before this program ends.
  index.wait_for_runs(5.0);
  return stop.token().stop_requested() ? 0 : 1;
}

}  // namespace ombrelta::site
