#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "copymaker/fact_store.h"
#include "copymaker/made_from_files.h"
#include "rules/entries.h"
#include "rules/report.h"
#include "rules/web_copies.h"

namespace ombrelta::copymaker {

// One video of a picture folder, and what stands at its web copy's name.
struct VideoTarget {
  VideoPlan plan;
  FileStamp stamp;                        // of the video
  std::string passed_over;                // why it gets no web copy; empty when it may
  EntryInfo entry;                        // plan.present: the web copy's file
  std::optional<WebCopyFact> remembered;  // plan.present: what is remembered of it
};

// The videos of a picture folder and the web copies this program wrote
// there (kept, gone and noted), from its listing and its fact files alone.
struct FolderVideos : MadeFromFiles<WebCopyHow> {
  std::vector<VideoTarget> videos;  // in listing order
  // The MP4 files this program did not make, regular files by their own
  // names, to look into: what keeps one from playing in every browser is
  // said once.
  std::vector<std::pair<std::string, FileStamp>> others_mp4;
};

// The videos of `types` among `names` (the folder `dir`'s listing, sorted),
// with what `remembered` (its fact files) says of the web copies.
FolderVideos plan_videos(int dir, const std::vector<std::string>& names,
                         const FactStore& remembered, const std::vector<std::string>& types);

}  // namespace ombrelta::copymaker
