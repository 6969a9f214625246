#pragma once

#include <string>
#include <vector>

#include "videos/child_limits.h"
#include "videos/video_decision.h"

namespace ombrelta::videos {

// Where the child reads and writes: its own descriptors, never a path of
// the folder it works on (a name can be swapped meanwhile). The output is a
// descriptor open to read and write: "+faststart" opens it once more to
// move the index to the front.
struct ToolUrls {
  std::string input = "/dev/fd/3";
  std::string output = "/dev/fd/4";
  std::string progress = "pipe:1";
};

// The only containers and protocol the children may open: a hostile file
// cannot make them read a playlist of other files, or the network.
inline constexpr const char* kContainers = "mov,mpegts,avi,matroska";

// ffprobe's arguments (after its name) for the streams and container of
// the video at `input`, in JSON on its standard output.
std::vector<std::string> probe_arguments(const std::string& input);

// The filters from a decoded frame (ffmpeg turns it upright first) to the
// web copy's frame.
std::string filter_chain(const WebCopyPlan& plan);

// ffmpeg's arguments (after its name) for the web copy that `plan` says.
std::vector<std::string> transcode_arguments(const WebCopyPlan& plan, const ToolUrls& urls);

// The limits of a probe, and of the transcode of `plan`: memory with room
// for its threads and frames, processor time in proportion to its length
// and frame size.
ChildLimits probe_limits();
ChildLimits transcode_limits(const WebCopyPlan& plan);

}  // namespace ombrelta::videos
