#pragma once

#include <string>

#include "progress/counts.h"

namespace ombrelta::progress {

// The progress line: "37/100 pictures, 70 copies made, 4.1 pictures/s, 15 s
// left" after `seconds` of work; the rate and the time left once a picture
// is done. The time left goes by the bytes left at the pace of the bytes
// done, when the counts have bytes; else by the pictures left. Last, the
// video whose web copy is being made, when there is one.
std::string progress_line(const Counts& counts, double seconds);

// The last line of a run: "100 pictures: 2 renditions made, 1 video made,
// 198 copies made, 0 up to date, 1 passed over, 1 failed (24.3 s)";
// "renditions to make", "videos to make" and "copies to make" in a dry run.
// Videos count among those up to date, passed over and failed.
std::string summary_line(const Counts& counts, double seconds);

// "1 picture", "3 pictures": `n` and the word for one or for many.
std::string count_text(std::size_t n, const char* one, const char* many);

// "3 copies made", or "3 copies to make" in a dry run.
std::string copies_text(const Counts& counts);

// "2 renditions made", or "2 renditions to make" in a dry run.
std::string renditions_text(const Counts& counts);

// "1 video made", or "1 video to make" in a dry run: web copies of videos.
std::string videos_text(const Counts& counts);

// "IMG_0004.MOV 12/30 s": a video, the seconds of it made so far and its
// length (left out when unknown, 0), for the progress lines.
std::string video_progress_text(const std::string& video, double seconds, double length);

// "24.3": seconds to a tenth.
std::string decimal_text(double value);

// "42 s", "12 min 5 s", "2 h 5 min".
std::string duration_text(double seconds);

}  // namespace ombrelta::progress
