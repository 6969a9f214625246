#pragma once

#include <optional>
#include <string>

namespace ombrelta::videos {

// The picture stream of a video, as its headers describe it.
struct VideoStream {
  int index = 0;        // the stream's number in its file
  std::string codec;    // "hevc", "h264", ...
  std::string profile;  // "Main 10", "High", ...
  int width = 0;        // of a stored frame, before any rotation
  int height = 0;
  int aspect_width = 1;  // the shape of one stored pixel (sample aspect ratio)
  int aspect_height = 1;
  std::string pixel_format;  // "yuv420p10le", ...
  int bit_depth = 8;
  int rotation = 0;       // 0, 90, 180 or 270 degrees a player turns each frame
  double frame_rate = 0;  // frames a second; 0 when unknown
  std::string transfer;   // "bt709", "arib-std-b67" (HLG), "smpte2084" (PQ), ...
  std::string primaries;  // "bt709", "bt2020", ...
  std::string matrix;     // "bt709", "bt2020nc", ...
};

// The sound stream of a video.
struct AudioStream {
  int index = 0;
  std::string codec;  // "aac", ...
};

// What the probe of a video found in its headers, nothing decoded for it
// but what the probe needs to know the streams.
struct VideoFacts {
  std::string container;          // "mov,mp4,m4a,3gp,3g2,mj2", "mpegts", ...
  std::optional<double> seconds;  // its length, when the headers say
  std::optional<VideoStream> video;
  std::optional<AudioStream> audio;
  std::string location;  // where it was taken (ISO 6709 and the like); empty when untold
};

// The facts of one probe, or why the video could not be read.
struct ProbeReading {
  std::optional<VideoFacts> facts;
  std::string error;
};

}  // namespace ombrelta::videos
