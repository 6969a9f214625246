// Decides on a video from its probe: refused, passed over, or the web copy
// to make and how.
#include "videos/video_decision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace ombrelta::videos {

namespace {

// A live photo's motion lasts about three seconds; headers round lengths.
constexpr double kLivePhotoSeconds = 3.05;
// Only a known rate above this limits the copy; a rate of 0 (unknown) does not.
constexpr double kMostFramesASecond = 60;

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// Whole seconds, a part counting as one: a video over the limit never
// reads as being at it.
std::string whole_text(double seconds) {
  char text[32];
  // For example, 3600.2 seconds reads as "3601", never as "3600".
  std::snprintf(text, sizeof text, "%.0f", std::ceil(seconds));
  return text;
}

bool is_hdr(const VideoStream& video) {
  return video.transfer == "arib-std-b67" || video.transfer == "smpte2084";
}

// The even number nearest below `value`, at least 2.
int even(double value) { return std::max(2, static_cast<int>(value / 2) * 2); }

// The web copy's size: the frame as shown (its pixels' shape applied, then
// turned upright), inside the box, never enlarged, both sides even.
void size_copy(const VideoStream& video, const VideoSettings& settings, WebCopyPlan& plan) {
  // The stored width is stretched by the pixel shape: 1440 x 1080 with 4:3 pixels is shown 1920
  // wide.
  double width = std::round(double(video.width) * video.aspect_width / video.aspect_height);
  double height = video.height;
  // A quarter turn swaps the sides, so the box below fits the upright frame.
  if (video.rotation == 90 || video.rotation == 270) std::swap(width, height);
  // The 1.0 keeps small videos at their size. An upright 1080 x 1920 in a 1920 x 1080 box scales
  // by 0.5625, giving 607.5, which rounds to 608, by 1080.
  const double scale = std::min({1.0, settings.box_width / width, settings.box_height / height});
  plan.width = even(std::round(width * scale));
  plan.height = even(std::round(height * scale));
}

}  // namespace

VideoDecision decide_video(const VideoFacts& facts, const VideoSettings& settings,
                           bool beside_its_picture) {
  VideoDecision decision;
  if (!facts.video) {
    decision.kind = VideoDecision::Kind::kPassOver;
    decision.text = "holds no video stream";
    return decision;
  }
  const VideoStream& video = *facts.video;
  // Every early return below is a refusal until the live-photo case sets its own kind.
  decision.kind = VideoDecision::Kind::kRefuse;
  if (video.width <= 0 || video.height <= 0) {
    decision.text = "its header gives no usable frame size";
    return decision;
  }
  // Multiplied in 64 bits so large frame sides cannot overflow an int.
  const std::uint64_t pixels = std::uint64_t(video.width) * std::uint64_t(video.height);
  if (pixels > settings.max_pixels) {
    decision.text = std::to_string(video.width) + " x " + std::to_string(video.height) +
                    " pixels, over the limit of " + std::to_string(settings.max_pixels);
    return decision;
  }
  // A video whose length the headers leave unknown passes this check; its plan carries no seconds,
  // and most_seconds bounds the copy.
  if (facts.seconds && *facts.seconds > settings.max_seconds) {
    decision.text = whole_text(*facts.seconds) + " seconds long, over the limit of " +
                    whole_text(settings.max_seconds);
    return decision;
  }
  // This is checked only after the limits, so an oversized motion clip is refused rather than
  // passed over.
  if (beside_its_picture && !settings.live_photos && facts.seconds &&
      *facts.seconds < kLivePhotoSeconds) {
    decision.kind = VideoDecision::Kind::kPassOver;
    decision.text = "the motion of a live photo";
    return decision;
  }

  decision.kind = VideoDecision::Kind::kMake;
  WebCopyPlan& plan = decision.plan;
  plan.video_stream = video.index;
  if (facts.audio) plan.audio_stream = facts.audio->index;
  size_copy(video, settings, plan);
  plan.limit_frame_rate = video.frame_rate > kMostFramesASecond;
  if (is_hdr(video)) {
    // HLG is the only other HDR transfer is_hdr accepts.
    plan.tone_map = video.transfer == "smpte2084" ? ToneMap::kPq : ToneMap::kHlg;
    // Only names the filters know go into the filter graph.
    for (const char* known : {"bt2020nc", "bt2020c", "bt709"}) {
      // An unknown matrix leaves the plan's default, "bt2020nc".
      if (video.matrix == known) plan.matrix = known;
    }
  }
  plan.quality = settings.quality;
  plan.keep_metadata = settings.keep_metadata;
  // A setting of 0 or below still runs one thread.
  plan.threads = std::max(1, settings.threads);
  plan.seconds = facts.seconds;
  plan.most_seconds = settings.max_seconds;
  plan.source_pixels = double(pixels);
  return decision;
}

std::string browser_problems(const VideoFacts& facts) {
  std::vector<std::string> problems;
  if (facts.video) {
    const VideoStream& video = *facts.video;
    // A missing codec name is reported as "unknown"; a name such as "hevc" reads "HEVC video".
    if (video.codec != "h264") {
      std::string codec = video.codec.empty() ? "unknown" : video.codec;
      std::transform(codec.begin(), codec.end(), codec.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      problems.push_back(codec + " video");
    }
    // A depth over 8 is reported instead of the format check, so a 10-bit 4:2:2 stream says only
    // "10-bit".
    if (video.bit_depth > 8)
      problems.push_back(std::to_string(video.bit_depth) + "-bit");
    else if (video.pixel_format != "yuv420p" && video.pixel_format != "yuvj420p")
      problems.push_back("not 4:2:0");
    if (is_hdr(video)) problems.push_back("HDR");
  }
  if (facts.audio && facts.audio->codec != "aac") {
    std::string codec = facts.audio->codec.empty() ? "unknown" : facts.audio->codec;
    std::transform(codec.begin(), codec.end(), codec.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    problems.push_back(codec + " sound");
  }
  if (!facts.location.empty()) problems.push_back("carries a location");
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : ", ") + problem;
  return text;
}

std::string shortfall(std::optional<double> seconds, double reached) {
  if (!seconds) return "";
  const double missing = *seconds - reached;
  // The tolerance is 0.5 seconds or 5%, whichever is larger. For 10 seconds, reaching 9.6 is
  // whole; for 60, reaching 56 misses 4 seconds, more than 3, and reads "its data ends after 56.0
  // of its 60.0 seconds".
  if (missing <= std::max(0.5, *seconds * 0.05)) return "";
  return "its data ends after " + seconds_text(reached) + " of its " + seconds_text(*seconds) +
         " seconds";
}

}  // namespace ombrelta::videos
