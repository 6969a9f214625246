#pragma once

#include <functional>
#include <stop_token>

#include "copymaker/active_folder.h"
#include "copymaker/unfinished_files.h"
#include "rules/report.h"
#include "videos/video_tools.h"

namespace ombrelta::copymaker {

// True when the open folder's plan has videos, or web copies whose videos
// have gone, to work on.
bool has_video_work(const FolderPlan& plan);

// The videos of an open folder, one after another: each probed (unless
// the fact store remembers it passed over as it is), decided on and its web
// copy made by `tools` (written under an unfinished name in
// the folder, synced, renamed into place and remembered in the folder's
// fact store), then the web copies whose videos have gone removed. Each
// video's report goes to `report`, then one for the gone web copies (see
// PictureReport). `progress` hears how far each web copy is made: the
// video's place, the seconds made and its length (0 when unknown). After a
// stop nothing more is reported.
using VideoProgress = std::function<void(std::size_t video, double seconds, double length)>;
void work_on_videos(ActiveFolder& folder, videos::VideoTools& tools, UnfinishedFiles& unfinished,
                    const std::function<void(const PictureReport&)>& report,
                    const VideoProgress& progress = nullptr);

}  // namespace ombrelta::copymaker
