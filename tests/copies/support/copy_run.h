#pragma once

#include <string>
#include <vector>

#include "copymaker/run.h"
#include "rules/report.h"
#include "rules/settings.h"
#include "support/fake_imaging.h"

namespace ombrelta::copies::testing {

// The reports of one run, in the order of the pictures.
struct CopyRun {
  std::vector<copymaker::PictureReport> reports;
  std::vector<copymaker::PictureReport> video_reports;  // in the order done
  std::vector<copymaker::FolderPlan> plans;
  int waits = 0;
  // Each folder_done() call: the folder's path, how many of its pictures
  // were reported by then, and whether its lock was free (or
  // it cannot be opened).
  struct FolderDone {
    std::string path;
    std::size_t reported = 0;
    bool unlocked = false;
  };
  std::vector<FolderDone> folders_done;

  // The one report of the picture `name`; fails the test when there is none.
  const copymaker::PictureReport& of(const std::string& name) const;
  // "thumbs/a.jpg (240x160, missing)" for each copy made, in order.
  std::vector<std::string> made() const;
};

// Plans `folders` and runs the copies with `imaging`; with `video_tools`,
// the videos of the settings' types too.
CopyRun run_copies(const std::vector<std::string>& folders, const copymaker::CopySettings& settings,
                   copymaker::ImagingSource& imaging, videos::VideoTools* video_tools = nullptr);

// Settings with the given "FOLDER=SIZE" copies, one job.
copymaker::CopySettings settings_of(const std::vector<std::string>& copies);

}  // namespace ombrelta::copies::testing
