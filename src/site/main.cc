// ombrelta-site: indexes a whole tree of galleries in one command, copies
// and pages, with every table complete.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "companion/program.h"
#include "companion/signal_stop.h"
#include "companion/stop.h"
#include "progress/stopwatch.h"
#include "progress/streams.h"
#include "progress/write_text.h"
#include "rules/copy_size.h"
#include "sandbox/imaging_client.h"
#include "site/gallery_plans.h"
#include "site/index_program.h"
#include "site/options.h"
#include "site/reporter.h"
#include "site/site_run.h"
#include "site/tree_walk.h"
#include "site/watch_site.h"

namespace {

using namespace ombrelta;
using progress::write_text;

std::vector<std::string> copy_folders(const std::vector<copymaker::CopySize>& sizes) {
  std::vector<std::string> folders;
  for (const copymaker::CopySize& size : sizes) folders.push_back(size.folder);
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  const progress::Stopwatch stopwatch;
  companion::start_program();
  // The index runs start with the signals this program had blocked, not
  // with those its signal thread takes over.
  sigset_t start_mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &start_mask);

  const site::ParsedOptions parsed = site::parse_options(argc, argv);
  if (const auto status = companion::early_exit(parsed)) return *status;
  const site::Options& options = *parsed.options;

  const std::string program = site::IndexProgram::absolute(
      options.ombrelta.empty() ? site::IndexProgram::beside_this_program() : options.ombrelta);
  if (!options.settings.dry_run) {
    if (const std::string why = site::IndexProgram::check(program); !why.empty()) {
      write_text(STDERR_FILENO,
                 "ombrelta-site: cannot run the index program " + program + ": " + why + "\n");
      return 1;
    }
  }

  if (options.watch) return site::watch_site(options, program, start_mask, stopwatch);

  companion::Stop stop;
  companion::SignalStop signals(stop, "ombrelta-site");  // before any other thread

  site::Tree tree = site::walk_tree(options.root, copy_folders(options.settings.sizes));
  if (options.copies)
    site::plan_copies(tree, options.settings.sizes, options.settings.rendition_types,
                      options.settings.video_types);
  site::Reporter report(tree, options.settings.dry_run, options.quiet,
                        progress::standard_streams(stopwatch), stop.token());
  report.walk_problems();
  // The image library runs in worker processes, never in this one.
  const copymaker::CopySettings& settings = options.settings;
  sandbox::SandboxImaging imaging(
      sandbox::imaging_worker_command(), static_cast<std::size_t>(settings.jobs),
      sandbox::imaging_limits(settings.jobs, settings.max_seconds), stop.token());
  site::IndexProgram index(program, start_mask, stop.token(), [&stop] { return stop.signal(); });
  site::SiteRun run(tree, options.settings, imaging, index, report, stop.token());
  // The index runs remove their unfinished pages on the signal: a moment
  // for them before this program ends.
  signals.stoppable([&] { run.execute(); }, [&](int) { index.wait_for_runs(5.0); },
                    [&](int signal) { report.stopped(signal); });
  return report.finish();
}
