// The progress and summary lines of a run over pictures, and the texts
// they are made of.
#include "progress/lines.h"

#include <cmath>
#include <cstdio>

namespace ombrelta::progress {

std::string count_text(std::size_t n, const char* one, const char* many) {
  // Only exactly 1 takes the word for one, so 0 gives "0 pictures".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string copies_text(const Counts& counts) {
  return counts.dry_run ? count_text(counts.copies, "copy to make", "copies to make")
                        : count_text(counts.copies, "copy made", "copies made");
}

std::string renditions_text(const Counts& counts) {
  return counts.dry_run ? count_text(counts.renditions, "rendition to make", "renditions to make")
                        : count_text(counts.renditions, "rendition made", "renditions made");
}

std::string videos_text(const Counts& counts) {
  return counts.dry_run ? count_text(counts.videos, "video to make", "videos to make")
                        : count_text(counts.videos, "video made", "videos made");
}

std::string video_progress_text(const std::string& video, double seconds, double length) {
  // The seconds made are clamped at 0 and floored, and the length is rounded up, so 12.9 of 29.2 s
  // reads "IMG 12/30 s".
  std::string text = video + " " + std::to_string(std::lround(std::floor(std::max(0.0, seconds))));
  if (length > 0) text += "/" + std::to_string(std::lround(std::ceil(length)));
  return text + " s";
}

std::string decimal_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string duration_text(double seconds) {
  // The estimate is clamped at 0 and rounded up. For example, 64.2 s gives 65 and "1 min 5 s".
  // Past an hour the seconds are dropped, so 7505 s gives "2 h 5 min".
  const long s = std::lround(std::ceil(std::max(0.0, seconds)));
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

std::string progress_line(const Counts& counts, double seconds) {
  std::string line =
      std::to_string(counts.done) + "/" + count_text(counts.total, "picture", "pictures");
  line += ", " + copies_text(counts);
  if (counts.done > 0 && seconds > 0) {
    // The pace is taken over the whole run: 37 pictures in 9 s gives 4.1 pictures/s.
    const double rate = static_cast<double>(counts.done) / seconds;
    line += ", " + decimal_text(rate) + " pictures/s";
    double left = static_cast<double>(counts.total - counts.done) / rate;
    // Bytes replace the count by pictures once any are done. For example, 30 of 100 MB done in 9 s
    // leaves 9 * 70 / 30 = 21 s.
    if (counts.done_bytes > 0) {
      left = seconds * static_cast<double>(counts.total_bytes - counts.done_bytes) /
             static_cast<double>(counts.done_bytes);
    }
    line += ", " + duration_text(left) + " left";
  }
  if (!counts.video.empty()) line += ", " + counts.video;
  return line;
}

std::string summary_line(const Counts& counts, double seconds) {
  // The parts keep a fixed order: renditions, videos and copies, then pictures up to date, passed
  // over and failed.
  return count_text(counts.total, "picture", "pictures") + ": " + renditions_text(counts) + ", " +
         videos_text(counts) + ", " + copies_text(counts) + ", " +
         std::to_string(counts.up_to_date) + " up to date, " + std::to_string(counts.passed_over) +
         " passed over, " + std::to_string(counts.failed) + " failed (" + decimal_text(seconds) +
         " s)";
}

}  // namespace ombrelta::progress
