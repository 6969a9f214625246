#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "companion/files.h"
#include "companion/folder_trail.h"
#include "copymaker/video_plan.h"
#include "rules/copy_size.h"
#include "rules/picture_plan.h"

namespace ombrelta::copymaker {

// A folder to make copies in, as given, and how its names are shown.
struct FolderRequest {
  FolderRequest() = default;
  FolderRequest(std::string path, std::string shown,
                std::shared_ptr<const companion::FolderTrail> trail = nullptr,
                std::size_t folder = 0)
      : path(std::move(path)), shown(std::move(shown)), trail(std::move(trail)), folder(folder) {}

  std::string path;
  std::string shown;  // put before a name in messages: "" or "pics/"
  // When there is one, the folder is reached on it as folder `folder`, never
  // by `path`.
  std::shared_ptr<const companion::FolderTrail> trail;
  std::size_t folder = 0;
};

// Opens the folder of `request`; an empty descriptor and why when it cannot
// be opened.
companion::UniqueFd open_requested(const FolderRequest& request, std::string& why);

// What one picture folder holds, from its listings (and the renditions its
// fact files remember) alone: its pictures and the sources of renditions
// of `rendition_types` in listing order, and the copies each copy folder
// holds of them.
struct FolderPlan {
  FolderRequest request;
  std::string problem;  // the folder cannot be read: it has no pictures
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<CopyFolderPlan> copy_folders;  // one per copy size
  std::vector<PicturePlan> pictures;
  // The renditions this program wrote here, still as written, whose
  // sources are still here: remembered whatever the run's types.
  std::map<std::string, RenditionFact, std::less<>> renditions;
  // Its videos of the run's video types, and the web copies made of them.
  FolderVideos videos;
};

FolderPlan plan_folder(const FolderRequest& request, const std::vector<CopySize>& sizes,
                       const std::vector<std::string>& rendition_types = {},
                       const std::vector<std::string>& video_types = {});

// The plans of several folders; a folder named twice (by any path) is
// planned once.
std::vector<FolderPlan> plan_folders(const std::vector<FolderRequest>& requests,
                                     const std::vector<CopySize>& sizes,
                                     const std::vector<std::string>& rendition_types = {},
                                     const std::vector<std::string>& video_types = {});

}  // namespace ombrelta::copymaker
