#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ombrelta::videos {

// Reads ffmpeg's -progress output ("key=value" lines, a block of them at a
// time) as it comes, in pieces cut anywhere.
class ProgressLines {
 public:
  // Takes the next piece; `seconds` gets each out_time_us that it completes.
  void feed(std::string_view piece, const std::function<void(double)>& seconds);
  bool ended() const { return ended_; }        // "progress=end" came
  double reached() const { return reached_; }  // the last time, in seconds

 private:
  void line(std::string_view text, const std::function<void(double)>& seconds);
  std::string partial_;
  bool ended_ = false;
  double reached_ = 0;
};

// Why a child failed, from the end of its standard error: its last few
// distinct messages, without the "[demuxer @ 0x...]" heads or the name it
// was given for its input, joined by "; "; `otherwise` when it said nothing.
std::string failure_reason(std::string_view errors, const std::string& otherwise);

}  // namespace ombrelta::videos
