/*
 * Checks two readers of the media tools' output. ProgressLines takes ffmpeg's key=value progress
 * stream in pieces of any size and reports play times in seconds. failure_reason cuts an error log
 * down to one short line, with a fallback when the log says nothing.
 */
#include "videos/tool_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrelta::videos {
namespace {

// ffmpeg's progress blocks, cut into pieces at every place.
TEST(ToolOutput, ProgressInPieces) {
  const std::string text =
      "frame=1\nout_time_us=N/A\nprogress=continue\n"
      "frame=30\nout_time_us=1000000\nout_time=00:00:01.000000\nprogress=continue\n"
      "out_time_us=-5\r\nout_time_us=2000000\r\nprogress=end\n";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ProgressLines lines;
    std::vector<double> seen;
    const auto note = [&](double seconds) { seen.push_back(seconds); };
    lines.feed(std::string_view(text).substr(0, cut), note);
    // A line only counts once its newline has arrived, so even a cut just before the last newline
    // must leave progress=end unseen.
    EXPECT_FALSE(lines.ended() && cut < text.size()) << cut;
    lines.feed(std::string_view(text).substr(cut), note);
    // Only the usable out_time_us values are noted, whatever the cut. N/A and -5 are dropped,
    // 1000000 microseconds gives 1.0 and 2000000 gives 2.0, and the out_time line adds no second
    // 1.0.
    EXPECT_EQ(seen, (std::vector<double>{1.0, 2.0})) << cut;
    EXPECT_TRUE(lines.ended());
    EXPECT_EQ(lines.reached(), 2.0);
  }
  // A 10000-byte line with no newline must not stop the next line from being read. The callback
  // here is null, and reached() still gives 500000 microseconds as 0.5.
  ProgressLines endless;
  endless.feed(std::string(10000, 'x'), nullptr);
  endless.feed("\nout_time_us=500000\n", nullptr);
  EXPECT_EQ(endless.reached(), 0.5);
}

TEST(ToolOutput, FailureReasons) {
  struct Case {
    const char* errors;
    const char* reason;
  } cases[] = {
      {"", "ffprobe failed"},
      {"\n  \n", "ffprobe failed"},
      {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55fa4109c1c0] moov atom not found\n"
       "/dev/fd/3: Invalid data found when processing input\n",
       "moov atom not found; Invalid data found when processing input"},
      // The same message of several streams once; the last three kept.
      {"[aac @ 0x1] Input buffer exhausted\n[mov @ 0x2] partial file\n[mov @ 0x3] partial file\n"
       "Error while decoding stream #0:1\nConversion failed!\n",
       "partial file; Error while decoding stream #0:1; Conversion failed!"},
      // Control bytes of a hostile file do not reach the terminal.
      {"bad tag \x1b[2J\x07\n", "bad tag ?[2J?"},
      {"[no address] kept as it is\r\n", "[no address] kept as it is"},
  };
  // Each "[name @ address] " prefix is cut, and lines join with "; ". Repeats collapse, so the
  // five lines of the fourth case leave four distinct messages, of which the last three are kept.
  // Control bytes become "?".
  for (const Case& c : cases) EXPECT_EQ(failure_reason(c.errors, "ffprobe failed"), c.reason);
}

}  // namespace
}  // namespace ombrelta::videos
