// The progress and summary lines of a run over a tree of galleries.
#include "progress/gallery_lines.h"

#include <algorithm>

#include "progress/lines.h"

namespace ombrelta::progress {

namespace {

// The seconds left for `total` units at the pace of the `done` ones.
double left(double done, double total, double seconds) {
  // Zero while nothing is done, which avoids dividing by zero. For example, 10 of 40 done in 30 s
  // leaves 30 * 30 / 10 = 90 s.
  return done > 0 ? seconds * (total - done) / done : 0;
}

}  // namespace

std::string gallery_progress_line(const GalleryCounts& counts, double seconds) {
  std::string line = std::to_string(counts.done) + "/" +
                     count_text(counts.total, "gallery", "galleries") + ", " +
                     copies_text(counts.pictures);
  // Without a finished gallery or any elapsed time there is no pace yet, so the time left is left
  // out.
  if (counts.done > 0 && seconds > 0) {
    const Counts& pictures = counts.pictures;
    const double by_galleries =
        left(static_cast<double>(counts.done), static_cast<double>(counts.total), seconds);
    const double by_bytes = left(static_cast<double>(pictures.done_bytes),
                                 static_cast<double>(pictures.total_bytes), seconds);
    // The longer estimate wins. With 10 of 40 galleries done in 30 s (90 s left) and half the
    // bytes done (30 s left), "1 min 30 s" is shown. With no bytes counted, by_bytes is 0 and the
    // galleries alone decide.
    line += ", " + duration_text(std::max(by_galleries, by_bytes)) + " left";
  }
  if (!counts.pictures.video.empty()) line += ", " + counts.pictures.video;
  return line;
}

std::string gallery_summary_line(const GalleryCounts& counts, double seconds) {
  const char* indexed = counts.pictures.dry_run ? " to index" : " indexed";
  return std::to_string(counts.indexed) + (counts.indexed == 1 ? " gallery" : " galleries") +
         indexed + ", " + renditions_text(counts.pictures) + ", " + videos_text(counts.pictures) +
         ", " + copies_text(counts.pictures) + ", " +
         count_text(counts.warnings, "case warning", "case warnings") + ", " +
         std::to_string(counts.failed) + " failed (" + decimal_text(seconds) + " s)";
}

}  // namespace ombrelta::progress
