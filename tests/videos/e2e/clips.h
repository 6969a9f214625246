#pragma once

#include <string>
#include <vector>

#include "companion/files.h"

namespace ombrelta::testing {

// Runs ffmpeg or ffprobe (found in PATH) with `arguments`, failing the test
// when it fails; what it wrote to its standard output.
std::string run_tool(const std::string& tool, const std::vector<std::string>& arguments);

// Clips made with ffmpeg's test sources, 2 s of 320 x 240 unless said:
// a phone's HEVC .MOV with sound, stored on its side (a rotation of 90) and
// carrying the place where it was taken.
void make_phone_clip(const std::string& path);
// An SDR BT.709 clip, and the same pictures as a phone's 10-bit HLG clip
// in BT.2020 (SDR white at HLG's reference white, as BT.2408 places it).
void make_sdr_clip(const std::string& path);
void make_hlg_clip(const std::string& path);
// An AVI of raw frames whose header claims `width` x `height` pixels.
void make_avi_claiming(const std::string& path, int width, int height);

// Opens `path` to read, or to read and write as a new empty file.
companion::UniqueFd open_source(const std::string& path);
companion::UniqueFd open_output(const std::string& path);

// The mean of the red, green and blue samples of every frame of `video`,
// and the mean spread between the largest and smallest of each pixel (how
// colourful it is).
struct Colours {
  double brightness = 0;
  double colourfulness = 0;
};
Colours colours(const std::string& video);

// The four-letter types of the top-level boxes of an MP4, in file order.
std::vector<std::string> top_boxes(const std::string& bytes);

}  // namespace ombrelta::testing
