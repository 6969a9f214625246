// The command lines of ffprobe and ffmpeg, and the limits they run under.
#include "videos/ffmpeg_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ombrelta::videos {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
constexpr double kFullHdPixels = 1920.0 * 1080.0;

std::string size_text(const WebCopyPlan& plan) {
  return "w=" + std::to_string(plan.width) + ":h=" + std::to_string(plan.height);
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// From HLG or PQ in BT.2020 to SDR BT.709: to linear light (SDR white at
// 1.0), the primaries converted, highlights rolled off (mobius keeps the
// tones below white nearly as they were), back to BT.709's curve.
std::string tone_map_chain(const WebCopyPlan& plan) {
  const char* transfer = plan.tone_map == ToneMap::kPq ? "smpte2084" : "arib-std-b67";
  return "zscale=" + size_text(plan) + ":f=lanczos:tin=" + transfer +
         ":pin=bt2020:min=" + plan.matrix +
         ":t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
         "zscale=t=bt709:m=bt709:r=tv";
}

}  // namespace

std::vector<std::string> probe_arguments(const std::string& input) {
  return {"-hide_banner",
          "-v",
          "error",
          "-threads",
          "1",
          "-format_whitelist",
          kContainers,
          "-protocol_whitelist",
          "file",
          "-print_format",
          "json",
          "-show_streams",
          "-show_format",
          input};
}

std::string filter_chain(const WebCopyPlan& plan) {
  std::string chain = plan.limit_frame_rate ? "fps=60," : "";
  if (plan.tone_map == ToneMap::kNone)
    chain += "scale=" + size_text(plan) + ":flags=lanczos";
  else
    chain += tone_map_chain(plan);
  return chain + ",setsar=1,format=yuv420p";
}

std::vector<std::string> transcode_arguments(const WebCopyPlan& plan, const ToolUrls& urls) {
  const std::string threads = std::to_string(plan.threads);
  std::vector<std::string> words = {"-hide_banner", "-nostdin", "-nostats", "-v", "error", "-y",
                                    // The decoder's threads, and what the source may be.
                                    "-threads", threads, "-format_whitelist", kContainers,
                                    "-protocol_whitelist", "file", "-i", urls.input, "-map",
                                    "0:" + std::to_string(plan.video_stream)};
  if (plan.audio_stream)
    words.insert(words.end(), {"-map", "0:" + std::to_string(*plan.audio_stream)});
  if (!plan.seconds) words.insert(words.end(), {"-t", seconds_text(plan.most_seconds)});
  words.insert(words.end(), {"-vf", filter_chain(plan), "-c:v", "libx264", "-profile:v", "high",
                             "-pix_fmt", "yuv420p", "-crf", std::to_string(plan.quality)});
  if (plan.tone_map != ToneMap::kNone)
    words.insert(words.end(), {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace",
                               "bt709", "-color_range", "tv"});
  if (plan.audio_stream) words.insert(words.end(), {"-c:a", "aac"});
  if (plan.keep_metadata) {
    words.insert(words.end(), {"-movflags", "+faststart+use_metadata_tags"});
  } else {
    // No tag of the source, in the file or its streams, and no chapters.
    words.insert(words.end(), {"-movflags", "+faststart", "-map_metadata", "-1", "-map_metadata:s",
                               "-1", "-map_chapters", "-1"});
  }
  words.insert(words.end(),
               {"-threads", threads, "-progress", urls.progress, "-f", "mp4", urls.output});
  return words;
}

std::vector<std::string> animation_arguments(const ToolUrls& urls) {
  // A white frame of each frame's size and time, the frame laid over it;
  // then all frames to the palette and, held meanwhile, through it.
  const std::string filters =
      "[0:v]format=rgba,split[frame][under];"
      "[under]lutrgb=r=255:g=255:b=255:a=255[white];"
      "[white][frame]overlay=format=rgb,split[shown][counted];"
      "[counted]palettegen=reserve_transparent=0[palette];"
      "[shown][palette]paletteuse";
  return {"-hide_banner", "-nostdin", "-nostats", "-v", "error", "-xerror", "-y", "-threads", "1",
          // Only the one container, from its descriptor.
          "-format_whitelist", "apng", "-protocol_whitelist", "file", "-f", "apng", "-i",
          urls.input, "-filter_complex", filters,
          // Each frame as long as the PNG shows it: none added or dropped.
          "-fps_mode", "passthrough", "-map_metadata", "-1", "-loop", "0", "-f", "gif",
          urls.output};
}

ChildLimits probe_limits() { return {4 * kGiB, 60}; }

ChildLimits transcode_limits(const WebCopyPlan& plan) {
  // Measured: 0.9 GB of address space for a 1080p HDR clip on one thread,
  // 0.2 GB more for each thread; frames of larger sources take more.
  const std::uint64_t frames = static_cast<std::uint64_t>(plan.source_pixels * 4 * 40);
  const std::uint64_t memory = kGiB + std::uint64_t(plan.threads) * 320 * kMiB + frames;
  // Generous: a decoder that loops on a hostile file is stopped all the same.
  const double seconds = plan.seconds ? *plan.seconds : plan.most_seconds;
  const double weight = std::max(1.0, plan.source_pixels / kFullHdPixels);
  const double processor = 60 + std::ceil(seconds) * 30 * weight;
  return {memory, static_cast<std::uint64_t>(processor)};
}

ChildLimits animation_limits(const AnimationPlan& plan) {
  // Each frame held as it is given to the palette (3 bytes a pixel) with
  // room to spare, beside the decoder's canvases and the filters' frames.
  const double pixels = double(plan.width) * double(plan.height);
  const double frames = double(std::max<std::uint64_t>(1, plan.frames));
  const double memory = double(kGiB) + pixels * (8 * frames + 32);
  // Generous: a few milliseconds a megapixel of each frame is the work.
  const double processor = 60 + std::ceil(pixels * frames / 1e6);
  return {static_cast<std::uint64_t>(std::min(memory, 1e18)),
          static_cast<std::uint64_t>(std::min(processor, 1e9))};
}

}  // namespace ombrelta::videos
