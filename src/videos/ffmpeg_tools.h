#pragma once

#include <string>

#include "videos/video_tools.h"

namespace ombrelta::videos {

// Where the video programs are.
struct ToolPaths {
  std::string ffmpeg;
  std::string ffprobe;
  // ffmpeg and ffprobe found in PATH (Debian's package puts them in /usr/bin).
  static ToolPaths from_path();
};

// The video tools of Debian's ffmpeg package, each call a child process
// (see run_child) under limits: a decoder that a hostile file crashes or
// makes run away fails that video alone. The source and output reach the
// child as its own descriptors, never by a name.
class FfmpegTools final : public VideoTools {
 public:
  explicit FfmpegTools(ToolPaths paths) : paths_(std::move(paths)) {}

  ProbeOutcome probe(int source, std::stop_token stop) override;
  TranscodeOutcome transcode(int source, int output, const WebCopyPlan& plan,
                             const ProgressReport& progress, std::stop_token stop) override;
  TranscodeOutcome animate(int source, int output, const AnimationPlan& plan,
                           std::stop_token stop) override;

 private:
  ToolPaths paths_;
};

}  // namespace ombrelta::videos
