// Clips for the video tests, made with ffmpeg's test sources.
#include "clips.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "support/child.h"
#include "support/files.h"
#include "videos/child_process.h"

namespace ombrelta::testing {

namespace {

// Passed through -x265-params, so the encoder's own log shows errors only, as ffmpeg's "-v error"
// does for ffmpeg.
const char* const kX265Quiet = "log-level=error";

}  // namespace

std::string run_tool(const std::string& tool, const std::vector<std::string>& arguments) {
  TempDir io;
  std::vector<std::string> words = {videos::find_program(tool), "-hide_banner", "-v", "error"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Standard input is /dev/null, so the tool never reads from the test's terminal.
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const pid_t pid = start_child(words, io.path(), in, out, err);
  // The parent has no further use for these descriptors once start_child has been given them.
  close(in);
  close(out);
  close(err);
  const ChildRun run = wait_and_read(pid, 100, &io);
  // EXPECT rather than ASSERT: the test goes on, and whatever output there was, perhaps empty, is
  // still returned.
  EXPECT_EQ(run.status, 0) << tool << ": " << run.err;
  return run.out;
}

void make_phone_clip(const std::string& path) {
  // ffmpeg 5.1 writes a rotation only when it copies streams.
  const std::string plain = path + ".plain.mov";
  run_tool("ffmpeg", {"-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:d=2:r=30", "-f", "lavfi", "-i",
                      "sine=d=2", "-c:v", "libx265", "-x265-params", kX265Quiet, "-tag:v", "hvc1",
                      "-c:a", "aac", plain});
  // The second pass only copies the streams, adding the rotate tag on the video stream and the
  // place on the container; the first-pass file is then removed.
  run_tool("ffmpeg", {"-y", "-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", "-metadata",
                      "location=+48.8577+002.2950/", path});
  unlink(plain.c_str());
}

void make_sdr_clip(const std::string& path) {
  run_tool("ffmpeg", {"-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:d=2:r=30", "-vf",
                      "format=yuv420p", "-c:v", "libx264", "-color_primaries", "bt709",
                      "-color_trc", "bt709", "-colorspace", "bt709", path});
}

void make_hlg_clip(const std::string& path) {
  run_tool("ffmpeg",
           {"-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:d=2:r=30", "-vf",
            "zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=arib-std-b67:m=bt2020nc:p=bt2020:"
            "r=tv:npl=203,format=yuv420p10le",
            "-c:v", "libx265", "-x265-params", kX265Quiet, "-color_primaries", "bt2020",
            "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc", path});
}

void make_avi_claiming(const std::string& path, int width, int height) {
  run_tool("ffmpeg", {"-y", "-f", "lavfi", "-i", "testsrc2=s=32x24:d=0.2:r=10", "-c:v", "rawvideo",
                      "-pix_fmt", "bgr24", path});
  std::string bytes = read_file(path);
  // The stream format's BITMAPINFOHEADER: its size, then width and height.
  const std::size_t format = bytes.find("strf");
  // In a void function ASSERT returns at once, leaving the file as ffmpeg wrote it.
  ASSERT_NE(format, std::string::npos);
  const std::int32_t sides[2] = {width, height};
  // After "strf" come the 4-byte chunk length (+4), then the header's size (+8), width (+12) and
  // height (+16), so both sides are written from offset 12.
  std::memcpy(bytes.data() + format + 12, sides, sizeof sides);
  write_file(path, bytes);
}

companion::UniqueFd open_source(const std::string& path) {
  // O_NOFOLLOW makes the open fail when `path` is a symbolic link.
  companion::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  EXPECT_TRUE(fd) << path;
  return fd;
}

companion::UniqueFd open_output(const std::string& path) {
  // O_EXCL fails when the file already exists, so an earlier copy is never overwritten.
  companion::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  EXPECT_TRUE(fd) << path;
  return fd;
}

Colours colours(const std::string& video) {
  const std::string rgb =
      run_tool("ffmpeg", {"-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  Colours result;
  // Integer division drops any trailing bytes that do not make a whole pixel.
  const std::size_t pixels = rgb.size() / 3;
  // No frames decoded gives zero for both, instead of dividing by zero.
  if (pixels == 0) return result;
  double sum = 0, spread = 0;
  for (std::size_t i = 0; i < pixels * 3; i += 3) {
    const auto r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
               b = static_cast<unsigned char>(rgb[i + 2]);
    sum += r + g + b;
    // A pixel (200, 100, 50) adds 350 to sum and 150 to spread; a grey pixel adds nothing to
    // spread.
    spread += std::max({r, g, b}) - std::min({r, g, b});
  }
  result.brightness = sum / (3.0 * pixels);
  result.colourfulness = spread / pixels;
  return result;
}

std::vector<std::string> top_boxes(const std::string& bytes) {
  std::vector<std::string> boxes;
  std::size_t at = 0;
  // Each box starts with a 4-byte big-endian size and a 4-byte type, so 00 00 00 20 "ftyp" gives
  // size 32 and the next box at 32.
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
    // Size 1 means a 64-bit size in bytes 8 to 15; size 0 means the box runs to the end.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
    } else if (size == 0) {
      size = bytes.size() - at;
    }
    // The type is kept before the size is checked, so a malformed box still appears last.
    boxes.push_back(bytes.substr(at + 4, 4));
    // A size under 8, including 1 without room for the long size, would not move past the header,
    // so the walk stops.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

}  // namespace ombrelta::testing
