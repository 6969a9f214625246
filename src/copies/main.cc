// ombrelta-copies: makes the smaller copies of every picture that the
// ombrelta index program shows, with libvips.
#include <chrono>
#include <future>

#include "companion/program.h"
#include "companion/signal_stop.h"
#include "companion/stop.h"
#include "copies/options.h"
#include "copies/reporter.h"
#include "copymaker/plan.h"
#include "copymaker/run.h"
#include "progress/stopwatch.h"
#include "progress/streams.h"
#include "sandbox/imaging_client.h"

namespace {

using namespace ombrelta;

std::vector<copymaker::FolderRequest> requests(const std::vector<std::string>& folders) {
  if (folders.empty()) return {copymaker::FolderRequest{".", ""}};
  std::vector<copymaker::FolderRequest> requests;
  for (const std::string& folder : folders) {
    requests.push_back({folder, folder.ends_with('/') ? folder : folder + "/"});
  }
  return requests;
}

}  // namespace

int main(int argc, char** argv) {
  const progress::Stopwatch stopwatch;
  companion::start_program();
  const copies::ParsedOptions parsed = copies::parse_options(argc, argv);
  if (const auto status = companion::early_exit(parsed)) return *status;
  const copies::Options& options = *parsed.options;

  companion::Stop stop;
  companion::SignalStop signals(stop, "ombrelta-copies");  // before any other thread

  std::vector<copymaker::FolderPlan> plans =
      copymaker::plan_folders(requests(options.folders), options.settings.sizes,
                              options.settings.rendition_types, options.settings.video_types);
  copies::Reporter report(plans, options.settings.dry_run, options.quiet,
                          progress::standard_streams(stopwatch));
  report.folder_problems();
  // The image library runs in worker processes, never in this one.
  const copymaker::CopySettings& settings = options.settings;
  sandbox::SandboxImaging imaging(
      sandbox::imaging_worker_command(), static_cast<std::size_t>(settings.jobs),
      sandbox::imaging_limits(settings.jobs, settings.max_seconds), stop.token());
  copymaker::Run run(options.settings, imaging, report, stop.token());
  // A stopped run ends the video programs it started and waits for them to
  // end: a moment for it before this program ends.
  std::promise<void> ran;
  const std::future<void> run_ended = ran.get_future();
  signals.stoppable(
      [&] {
        run.execute(plans);
        ran.set_value();
      },
      [&](int) { run_ended.wait_for(std::chrono::seconds(5)); },
      [&](int signal) { report.stopped(signal); });
  return report.finish();
}
