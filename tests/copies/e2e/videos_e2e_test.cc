// Web copies of videos by the real program, with Debian's ffmpeg: a phone's
// folder of clips, the videos that fail, and a stop during a transcode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/copies_e2e.h"
#include "videos/child_process.h"
#include "videos/e2e/clips.h"

namespace ombrelta::copies::e2e {
namespace {

using ombrelta::testing::exists;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
namespace fs = std::filesystem;

// The clips, made once for the whole test program.
class Clips {
 public:
  static const Clips& get() {
    static const Clips clips;
    return clips;
  }
  std::string phone() const { return dir_ / "phone.MOV"; }  // HEVC, on its side, located
  std::string hlg() const { return dir_ / "hlg.MOV"; }      // 10-bit HLG
  std::string sdr() const { return dir_ / "sdr.mov"; }      // H.264 SDR, what hlg.MOV shows

 private:
  Clips() {
    testing::make_phone_clip(phone());
    testing::make_hlg_clip(hlg());
    testing::make_sdr_clip(sdr());
  }
  TempDir dir_;
};

// What ffprobe says of a video's streams and tags, "key=value" lines.
std::string described(const std::string& video) {
  return testing::run_tool(
      "ffprobe", {"-of", "default=nw=1", "-show_entries",
                  "stream=codec_name,profile,width,height,pix_fmt,color_transfer,color_space:"
                  "stream_side_data=rotation:stream_tags:format_tags",
                  video});
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Stand-ins for ffmpeg and ffprobe, first in PATH: each logs its start to
// `log` and runs the real program, ffmpeg reading its input at its pace
// when `slow`.
void put_stand_ins(const std::string& folder, const std::string& log, bool slow = false) {
  fs::create_directories(folder);
  for (const char* tool : {"ffmpeg", "ffprobe"}) {
    const std::string path = folder + "/" + tool;
    const bool pace = slow && std::string(tool) == "ffmpeg";
    write_file(path, "#!/bin/sh\necho \"$$ " + std::string(tool) + "\" >>'" + log + "'\nexec '" +
                         videos::find_program(tool) + "'" + (pace ? " -re" : "") + " \"$@\"\n");
    chmod(path.c_str(), 0755);
  }
  const char* path = std::getenv("PATH");
  setenv("PATH", (folder + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

std::vector<std::string> unfinished_in(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : names_in(folder)) {
    if (name.starts_with(".ombrelta-copy-")) found.push_back(name);
  }
  return found;
}

class Videos : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(pics()); }
  std::string pics(const std::string& relative = "") const {
    return relative.empty() ? dir_ / "pics" : dir_ / ("pics/" + relative);
  }
  TempDir dir_;
};

// A phone's folder: an HEVC clip stored on its side with its location, an
// HLG clip, the motion of a live photo beside its picture, an MP4 that
// plays in few browsers, and a clip beside an MP4 someone else made. Then a second
// run, the live photos, the videos deleted, and the index program's table.
TEST_F(Videos, APhonesFolder) {
  const Clips& clips = Clips::get();
  fs::copy_file(clips.phone(), pics("IMG_0004.MOV"));
  fs::copy_file(clips.hlg(), pics("hlg.MOV"));
  fs::copy_file(clips.sdr(), pics("IMG_0001.MOV"));
  copy_fixture("orient-1.jpg", pics("IMG_0001.JPG"));
  fs::copy_file(clips.sdr(), pics("clip.mov"));
  write_file(pics("clip.mp4"), "someone else's");
  fs::copy_file(clips.phone(), pics("own.mp4"));

  const RunResult first = run_copies(pics(), {"--copy", "thumbs=h40"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(summary(first),
            "1 picture: 0 renditions made, 2 videos made, 1 copy made, 0 up to date, "
            "2 passed over, 0 failed");
  EXPECT_EQ(first.err,
            "thumbs/IMG_0001.JPG: no smaller in bytes than its picture: the index program takes "
            "the picture for the smaller\n"
            "clip.mov: passed over: no web copy: clip.mp4 is there, not made by this program: "
            "never replaced\n"
            "IMG_0001.MOV: passed over: the motion of a live photo\n"
            "own.mp4: left as it is: HEVC video, carries a location\n");
  EXPECT_EQ(read_file(pics("clip.mp4")), "someone else's");
  EXPECT_EQ(read_file(pics("own.mp4")), read_file(clips.phone()));
  EXPECT_FALSE(exists(pics("IMG_0001.mp4")));
  EXPECT_TRUE(unfinished_in(pics()).empty());

  // Upright, H.264 High and AAC, no location, its index first.
  const std::string phone = described(pics("IMG_0004.mp4"));
  for (const char* part : {"codec_name=h264\nprofile=High\nwidth=240\nheight=320\npix_fmt=yuv420p",
                           "codec_name=aac"}) {
    EXPECT_TRUE(has(phone, part)) << part << " in\n" << phone;
  }
  EXPECT_FALSE(has(phone, "rotation")) << phone;
  EXPECT_FALSE(has(phone, "location")) << phone;
  const std::vector<std::string> boxes = testing::top_boxes(read_file(pics("IMG_0004.mp4")));
  const auto at = [&](const char* box) { return std::find(boxes.begin(), boxes.end(), box); };
  EXPECT_LT(at("moov"), at("mdat"));
  ASSERT_NE(at("mdat"), boxes.end());

  // HLG brought to 8-bit BT.709, as bright as the SDR pictures it shows.
  const std::string hlg = described(pics("hlg.mp4"));
  EXPECT_TRUE(has(hlg, "pix_fmt=yuv420p\n")) << hlg;
  EXPECT_TRUE(has(hlg, "color_space=bt709")) << hlg;
  EXPECT_TRUE(has(hlg, "color_transfer=bt709")) << hlg;
  EXPECT_NEAR(testing::colours(pics("hlg.mp4")).brightness,
              testing::colours(clips.sdr()).brightness, 12)
      << "of 255";

  // Nothing changed: neither ffmpeg nor ffprobe is started (the live
  // photo's clip is passed over as the fact files remember it), and what
  // was said of own.mp4 is not said again.
  const std::string log = dir_ / "tools.log";
  put_stand_ins(dir_ / "bin", log);
  const RunResult second = run_copies(pics(), {"--copy", "thumbs=h40"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(summary(second),
            "1 picture: 0 renditions made, 0 videos made, 0 copies made, 3 up to date, "
            "2 passed over, 0 failed");
  EXPECT_EQ(second.err,
            "clip.mov: passed over: no web copy: clip.mp4 is there, not made by this program: "
            "never replaced\n"
            "IMG_0001.MOV: passed over: the motion of a live photo\n");
  EXPECT_FALSE(exists(log)) << read_file(log);

  const RunResult live = run_copies(pics(), {"--copy", "thumbs=h40", "--live-photos"});
  EXPECT_EQ(live.status, 0) << live.err;
  EXPECT_TRUE(has(summary(live), "1 video made")) << summary(live);
  EXPECT_TRUE(exists(pics("IMG_0001.mp4")));

  // The index program lists a web copy in its table.
  const RunResult index = run_program(OMBRELTA_BINARY, pics(), {});
  EXPECT_EQ(index.status, 0) << index.out;
  const std::string page = read_file(pics("index.html"));
  const std::size_t row = page.find(">IMG_0004.mp4<");
  ASSERT_NE(row, std::string::npos) << page;
  EXPECT_NE(page.find("mp* file", row), std::string::npos);

  // A web copy still as written goes with its video; an edited one stays.
  fs::remove(pics("IMG_0004.MOV"));
  write_file(pics("hlg.mp4"), read_file(pics("hlg.mp4")) + "edited");
  fs::remove(pics("hlg.MOV"));
  const RunResult gone = run_copies(pics(), {"--copy", "thumbs=h40", "--live-photos"});
  EXPECT_EQ(gone.status, 0) << gone.err;
  EXPECT_EQ(gone.err,
            "clip.mov: passed over: no web copy: clip.mp4 is there, not made by this program: "
            "never replaced\n"
            "hlg.mp4: kept: changed since it was made from hlg.MOV, now gone\n"
            "IMG_0004.mp4: removed: its video IMG_0004.MOV is gone\n");
  EXPECT_FALSE(exists(pics("IMG_0004.mp4")));
  EXPECT_TRUE(exists(pics("hlg.mp4")));
}

// Videos that cannot be made are named with the reason, before anything
// decodes a frame of the one that claims too many pixels; the others are
// made; a dry run names what it would make.
TEST_F(Videos, FailuresAreNamedAndTheRestMade) {
  const Clips& clips = Clips::get();
  fs::copy_file(clips.sdr(), pics("good.mov"));
  const std::string whole = read_file(clips.sdr());
  write_file(pics("cut.MOV"), whole.substr(0, whole.size() / 3));
  std::string noise(20000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 >> 3);
  write_file(pics("noise.mov"), noise);
  testing::make_avi_claiming(pics("huge.avi"), 65535, 65535);

  const RunResult dry = run_copies(pics(), {"--dry-run"});
  EXPECT_TRUE(has(dry.out, "good.mp4: to make, 320x240 (missing)\n")) << dry.out;
  EXPECT_EQ(names_in(pics()),
            (std::vector<std::string>{"cut.MOV", "good.mov", "huge.avi", "noise.mov"}));

  const RunResult run = run_copies(pics());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(exists(pics("good.mp4")));
  for (const char* name : {"cut.mp4", "noise.mp4", "huge.mp4"}) EXPECT_FALSE(exists(pics(name)));
  EXPECT_TRUE(has(run.err, "cut.MOV: ")) << run.err;
  EXPECT_TRUE(has(run.err, "noise.mov: ")) << run.err;
  EXPECT_TRUE(has(run.err, "huge.avi: its header gives no usable frame size\n")) << run.err;
  EXPECT_EQ(summary(run),
            "0 pictures: 0 renditions made, 1 video made, 0 copies made, 0 up to date, "
            "0 passed over, 3 failed");
  EXPECT_TRUE(unfinished_in(pics()).empty());
}

// SIGTERM while ffmpeg makes a web copy: ffmpeg is ended, its unfinished
// file removed.
TEST_F(Videos, AStopEndsTheTranscode) {
  fs::copy_file(Clips::get().sdr(), pics("clip.mov"));
  const std::string log = dir_ / "tools.log";
  put_stand_ins(dir_ / "bin", log, true);
  const pid_t copies = start_copies(pics(), {});
  // ffmpeg reads the 2 s clip at its pace: stopped within it.
  std::string started;
  for (int i = 0; i < 200 && !has(started, " ffmpeg"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    started = exists(log) ? read_file(log) : "";
  }
  ASSERT_TRUE(has(started, " ffmpeg")) << started;
  const pid_t ffmpeg = std::stoi(started.substr(started.rfind('\n', started.size() - 2) + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(copies, SIGTERM);
  const RunResult stopped = wait_for(copies);
  EXPECT_EQ(stopped.signal, SIGTERM);
  // Killed, then reaped by whoever takes the orphans.
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = kill(ffmpeg, 0) != 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(ended) << "ffmpeg still running";
  EXPECT_EQ(names_in(pics()), std::vector<std::string>{"clip.mov"});
}

}  // namespace
}  // namespace ombrelta::copies::e2e
