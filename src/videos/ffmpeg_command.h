#pragma once

#include <cstdint>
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

// The frames of an animated PNG to be made into a looping GIF.
struct AnimationPlan {
  std::uint64_t width = 0;  // of its canvas
  std::uint64_t height = 0;
  std::uint64_t frames = 1;  // as its header claims
};

// ffmpeg's arguments (after its name) for the GIF of the animated PNG at
// `urls.input`: each frame on white (the decoder blends and disposes of
// them as the PNG says), its time kept, in one palette made of all its
// frames, looping, without any tag of the source, written to `urls.output`.
std::vector<std::string> animation_arguments(const ToolUrls& urls);

// The limits of a probe, and of the transcode of `plan`: memory with room
// for its threads and frames, processor time in proportion to its length
// and frame size.
ChildLimits probe_limits();
ChildLimits transcode_limits(const WebCopyPlan& plan);
// The limits of the GIF of `plan`: all its frames held until the palette
// is made of them.
ChildLimits animation_limits(const AnimationPlan& plan);

}  // namespace ombrelta::videos
