#pragma once

#include <optional>
#include <string>

#include "videos/video_facts.h"
#include "videos/video_settings.h"

namespace ombrelta::videos {

// How HDR pictures are brought to SDR BT.709.
enum class ToneMap { kNone, kHlg, kPq };

// How one web copy is made: H.264 High 8-bit 4:2:0 and AAC in an MP4
// that plays while it downloads, upright.
struct WebCopyPlan {
  int video_stream = 0;
  std::optional<int> audio_stream;
  int width = 0;  // of the web copy, upright, even
  int height = 0;
  bool limit_frame_rate = false;  // to 60 frames a second
  ToneMap tone_map = ToneMap::kNone;
  std::string matrix = "bt2020nc";  // of an HDR source: one of a few known names
  int quality = 23;
  bool keep_metadata = false;
  int threads = 1;
  // Its length, as the headers claim it; nothing when they do not say, and
  // the copy then stops at `most_seconds`.
  std::optional<double> seconds;
  double most_seconds = 3600;
  // Pixels of one source frame, for the limits of the process making it.
  double source_pixels = 0;
};

// What to do with one video.
struct VideoDecision {
  enum class Kind {
    kMake,      // make its web copy as `plan` says
    kPassOver,  // make nothing; `text` is the note
    kRefuse,    // fail it, `text` saying why, before anything decodes it
  };
  Kind kind = Kind::kMake;
  std::string text;
  WebCopyPlan plan;
};

// Decides on a video from its probe's facts alone. `beside_its_picture`:
// a picture of the same stem stands in its folder (a live photo's motion
// when it is short).
VideoDecision decide_video(const VideoFacts& facts, const VideoSettings& settings,
                           bool beside_its_picture);

// Why an MP4 that is already there cannot play in every browser, or gives
// away where it was taken: "HEVC video, 10-bit, HDR, carries a location";
// empty when nothing is wrong with it.
std::string browser_problems(const VideoFacts& facts);

// Why a web copy that reached `reached` seconds of a video whose headers
// claim `seconds` is not whole (its data ended early); empty when it is.
std::string shortfall(std::optional<double> seconds, double reached);

}  // namespace ombrelta::videos
