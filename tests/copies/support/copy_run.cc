/*
 * Runs the copy maker in process for tests and keeps what its listener hears in a CopyRun.
 * run_copies plans the folders, gives copymaker::Run a Recorder bound to that CopyRun, executes
 * the plans, then sorts the picture reports by folder and picture so that of() and made() see them
 * in plan order. Video reports are kept in the order they arrive. The Recorder holds a reference,
 * so the CopyRun must outlive it.
 */
#include "support/copy_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

namespace ombrelta::copies::testing {

namespace {

class Recorder final : public copymaker::RunListener {
 public:
  explicit Recorder(CopyRun& run) : run_(run) {}
  void picture_done(const copymaker::PictureReport& report) override {
    run_.reports.push_back(report);
  }
  void video_done(const copymaker::PictureReport& report) override {
    run_.video_reports.push_back(report);
  }
  void waiting(std::size_t) override { ++run_.waits; }
  // Counts the folder's picture reports received so far, then tries a non-blocking exclusive flock
  // on the folder to see whether the run has let go of it; a folder that cannot be opened counts
  // as unlocked.
  void folder_done(std::size_t folder) override {
    const copymaker::FolderPlan& plan = run_.plans[folder];
    CopyRun::FolderDone done{plan.request.path};
    for (const auto& report : run_.reports) {
      if (report.folder == folder) ++done.reported;
    }
    const int fd = open(plan.request.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    done.unlocked = fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    run_.folders_done.push_back(done);
  }

 private:
  CopyRun& run_;
};

}  // namespace

const copymaker::PictureReport& CopyRun::of(const std::string& name) const {
  for (const auto& report : reports) {
    // The picture's name comes from the plan, so the first report whose plan entry matches is
    // returned.
    if (plans[report.folder].pictures[report.picture].name == name) return report;
  }
  ADD_FAILURE() << "no report of " << name;
  // An empty report gives callers a reference to read after the failure is recorded.
  static const copymaker::PictureReport none;
  return none;
}

std::vector<std::string> CopyRun::made() const {
  std::vector<std::string> lines;
  for (const auto& report : reports) {
    for (const auto& copy : report.made) {
      lines.push_back(copy.path + " (" + copymaker::dimensions_text(copy.size) + ", " +
                      copy.reason + ")");
    }
  }
  return lines;
}

CopyRun run_copies(const std::vector<std::string>& folders, const copymaker::CopySettings& settings,
                   copymaker::ImagingSource& imaging, videos::VideoTools* video_tools) {
  CopyRun run;
  std::vector<copymaker::FolderRequest> requests;
  for (const std::string& folder : folders) requests.push_back({folder, folder + "/"});
  // Videos are planned only when video tools are given; without them the video types list is
  // empty.
  run.plans = copymaker::plan_folders(
      requests, settings.sizes, {},
      video_tools != nullptr ? settings.video_types : std::vector<std::string>{});
  Recorder recorder(run);
  copymaker::Run copies(settings, imaging, recorder, {}, video_tools);
  copies.execute(run.plans);
  // Listener calls can arrive in any order, so the reports are sorted to the (folder, picture)
  // order the header promises.
  std::sort(run.reports.begin(), run.reports.end(), [](const auto& a, const auto& b) {
    return std::pair(a.folder, a.picture) < std::pair(b.folder, b.picture);
  });
  return run;
}

copymaker::CopySettings settings_of(const std::vector<std::string>& copies) {
  copymaker::CopySettings settings;
  for (const std::string& copy : copies)
    settings.sizes.push_back(*copymaker::parse_copy_size(copy).size);
  return settings;
}

}  // namespace ombrelta::copies::testing
