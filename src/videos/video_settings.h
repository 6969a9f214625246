#pragma once

#include <cstdint>

namespace ombrelta::videos {

// How web copies of videos are made.
struct VideoSettings {
  std::uint64_t max_pixels = 200000000;  // in one frame
  double max_seconds = 3600;             // the longest video made
  int box_width = 1920;                  // the web copy fits inside the box
  int box_height = 1080;
  int quality = 23;            // x264's constant rate factor: lower is better
  bool keep_metadata = false;  // keep the tags (a phone's location among them)
  bool live_photos = false;    // make the motion of live photos too
  int threads = 1;             // ffmpeg's threads
};

}  // namespace ombrelta::videos
