// ombrelta-copies: makes the smaller copies of every picture that the
// ombrelta index program shows, with libvips.
#include <signal.h>
#include <unistd.h>

#include <stop_token>
#include <string_view>

#include "companion/memory.h"
#include "companion/signal_stop.h"
#include "copies/options.h"
#include "copies/reporter.h"
#include "copymaker/imaging_module.h"
#include "copymaker/plan.h"
#include "copymaker/run.h"
#include "progress/stopwatch.h"
#include "progress/streams.h"
#include "progress/write_text.h"

namespace {

using namespace ombrelta;
using progress::write_text;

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
  companion::give_back_large_buffers();
  signal(SIGPIPE, SIG_IGN);
  // Ignored by the caller, it would be ignored here too.
  signal(SIGCHLD, SIG_DFL);
  const copies::ParsedOptions parsed = copies::parse_options(argc, argv);
  write_text(STDOUT_FILENO, parsed.out);
  write_text(STDERR_FILENO, parsed.err);
  if (!parsed.options) return parsed.exit_status;
  const copies::Options& options = *parsed.options;

  std::stop_source stop;
  companion::SignalStop signals(stop);  // before any other thread
  if (!signals.problem().empty()) {
    write_text(STDERR_FILENO, "ombrelta-copies: the stop signals " + signals.problem() +
                                  ": a stop ends the run at once\n");
  }

  std::vector<copymaker::FolderPlan> plans =
      copymaker::plan_folders(requests(options.folders), options.settings.sizes);
  copies::Reporter report(plans, options.settings.dry_run, options.quiet,
                          progress::standard_streams(stopwatch));
  report.folder_problems();
  copymaker::ImagingModule imaging(copymaker::imaging_module_path());
  copymaker::Run run(options.settings, imaging, report);
  const std::stop_callback on_stop(stop.get_token(), [&] { run.stop(); });
  signals.stoppable([&] { run.execute(plans); }, [&](int signal) { report.stopped(signal); }, 1.0);
  return report.finish();
}
