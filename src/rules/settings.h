#pragma once

#include <cstdint>
#include <vector>

#include "budget/pixel_budget.h"
#include "rules/copy_size.h"
#include "rules/renditions.h"
#include "rules/web_copies.h"

namespace ombrelta::copymaker {

// What a run makes, and how.
struct CopySettings {
  std::vector<CopySize> sizes;  // one copy folder each, in the order given
  // The types of pictures made into JPEG renditions (see renditions.h),
  // in the order that decides between two sources of one name.
  std::vector<std::string> rendition_types = default_rendition_types();
  // The types of videos given web copies (see web_copies.h), in the order
  // that decides between two videos of one name, and how they are made:
  // the box and quality of `web_copies` (its keep_metadata and force are
  // those above), the longest video made, and whether the motion of live
  // photos is made too.
  std::vector<std::string> video_types = default_video_types();
  WebCopySettings web_copies;
  double max_video_seconds = 3600;
  bool live_photos = false;
  int quality = 85;            // JPEG quality, 1 to 100
  bool keep_metadata = false;  // keep EXIF, XMP and IPTC in the copies
  bool force = false;          // remake every copy
  // Pixels a picture may claim in one frame before it is decoded, ten
  // times that over all its frames.
  std::uint64_t max_pixels = kDefaultMaxPixels;
  // Processor time the work on one picture may take, its decode and
  // encoding, in seconds.
  std::uint64_t max_seconds = 120;
  bool dry_run = false;  // only say what would be made
  int jobs = 1;          // pictures at once
  // Processors the run may use. ffmpeg makes a web copy on `jobs` threads:
  // pictures go on beside it only when there are processors for both.
  int processors = 1;
};

// thumbs=h160 and medium=1600x1200.
std::vector<CopySize> default_sizes();

}  // namespace ombrelta::copymaker
