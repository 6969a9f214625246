#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ombrelta::progress {

// How far a run over pictures is.
struct Counts {
  std::size_t total = 0;   // pictures
  std::size_t done = 0;    // pictures done, whatever became of them
  std::size_t copies = 0;  // copies made (in a dry run: to make)
  std::size_t up_to_date = 0;
  std::size_t passed_over = 0;
  std::size_t failed = 0;
  // Bytes of all pictures and of those done: the work left is told by bytes,
  // as large pictures take longer and are done first.
  std::uint64_t total_bytes = 0;
  std::uint64_t done_bytes = 0;
  bool dry_run = false;
  std::size_t renditions = 0;  // renditions made (in a dry run: to make)
  std::size_t videos = 0;      // web copies of videos made (in a dry run: to make)
  // The video whose web copy is being made, and how far ffmpeg is: see
  // video_progress_text(); empty when none is.
  std::string video = {};
};

}  // namespace ombrelta::progress
