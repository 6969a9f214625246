#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "videos/ffmpeg_command.h"
#include "videos/video_decision.h"
#include "videos/video_facts.h"

namespace ombrelta::videos {

// How a probe or a transcode ended.
enum class Ending { kDone, kFailed, kStopped };

struct ProbeOutcome {
  Ending ending = Ending::kFailed;
  VideoFacts facts;    // when done
  std::string reason;  // when failed
};

struct TranscodeOutcome {
  Ending ending = Ending::kFailed;
  std::string reason;  // when failed
};

// Takes the seconds of the video made so far, for the progress line.
using ProgressReport = std::function<void(double seconds)>;

// The video programs' part: probing a video and making its web copy. Each
// call may take long; each ends soon after a stop is requested.
class VideoTools {
 public:
  virtual ~VideoTools() = default;

  // The facts of the video open as `source` (its headers only).
  virtual ProbeOutcome probe(int source, std::stop_token stop) = 0;

  // Writes the web copy of the video open as `source` into `output`, an
  // empty file open to read and write.
  virtual TranscodeOutcome transcode(int source, int output, const WebCopyPlan& plan,
                                     const ProgressReport& progress, std::stop_token stop) = 0;

  // Writes the looping GIF of the animated PNG open as `source` into
  // `output`, an empty file.
  virtual TranscodeOutcome animate(int source, int output, const AnimationPlan& plan,
                                   std::stop_token stop) = 0;
};

}  // namespace ombrelta::videos
