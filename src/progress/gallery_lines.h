#pragma once

#include <cstddef>
#include <string>

#include "progress/counts.h"

namespace ombrelta::progress {

// How far a run over a tree of galleries is.
struct GalleryCounts {
  std::size_t total = 0;     // galleries
  std::size_t done = 0;      // galleries done, whatever became of them
  std::size_t indexed = 0;   // galleries whose pages were written
  std::size_t warnings = 0;  // case warnings of their index runs
  std::size_t failed = 0;    // galleries where something failed
  Counts pictures;           // the pictures of their copies
};

// The progress line: "12/40 galleries, 37 copies made, 1 min 5 s left"
// after `seconds`; the time left once a gallery is done, the longer of what
// the galleries left and the picture bytes left take at their pace so far;
// last, the video whose web copy is being made, when there is one.
std::string gallery_progress_line(const GalleryCounts& counts, double seconds);

// The last line of a run: "40 galleries indexed, 2 renditions made, 1
// video made, 37 copies made, 3 case warnings, 1 failed (12.5 s)"; "to
// index", "renditions to make", "videos to make" and "copies to make" in a
// dry run.
std::string gallery_summary_line(const GalleryCounts& counts, double seconds);

}  // namespace ombrelta::progress
