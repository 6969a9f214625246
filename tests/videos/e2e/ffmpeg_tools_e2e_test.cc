// The real ffprobe and ffmpeg on clips made for each test.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clips.h"
#include "support/files.h"
#include "videos/ffmpeg_tools.h"

namespace ombrelta::videos {
namespace {

using testing::TempDir;

// The processes whose parent is this one, zombies included.
std::set<pid_t> children() {
  std::set<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": the name may hold spaces and brackets.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
      found.insert(static_cast<pid_t>(std::stoi(name)));
  }
  closedir(proc);
  return found;
}

class FfmpegToolsTest : public ::testing::Test {
 protected:
  ProbeOutcome probe(const std::string& path) {
    const companion::UniqueFd source = testing::open_source(path);
    return tools_.probe(source.get(), {});
  }

  // Makes the web copy of `path` at `copy` as the decision on its probe
  // says, its progress in `progress`.
  TranscodeOutcome make_copy(const std::string& path, const std::string& copy,
                             const VideoSettings& settings,
                             std::vector<double>* progress = nullptr) {
    const ProbeOutcome probed = probe(path);
    EXPECT_EQ(probed.ending, Ending::kDone) << probed.reason;
    const VideoDecision decision = decide_video(probed.facts, settings, false);
    EXPECT_EQ(decision.kind, VideoDecision::Kind::kMake) << decision.text;
    const companion::UniqueFd source = testing::open_source(path);
    const companion::UniqueFd output = testing::open_output(copy);
    return tools_.transcode(source.get(), output.get(), decision.plan,
                            [&](double seconds) {
                              if (progress != nullptr) progress->push_back(seconds);
                            },
                            {});
  }

  TempDir dir_;
  FfmpegTools tools_{ToolPaths::from_path()};
};

// A phone's HEVC clip on its side, with its place: the web copy is H.264
// and AAC, upright, without the place, its index before its data.
TEST_F(FfmpegToolsTest, PhoneClip) {
  testing::make_phone_clip(dir_ / "IMG_0004.MOV");
  const ProbeOutcome source = probe(dir_ / "IMG_0004.MOV");
  ASSERT_EQ(source.ending, Ending::kDone) << source.reason;
  ASSERT_TRUE(source.facts.video);
  EXPECT_EQ(source.facts.video->codec, "hevc");
  EXPECT_EQ(source.facts.video->rotation, 90);
  EXPECT_EQ(source.facts.location, "+48.8577+002.2950/");

  std::vector<double> progress;
  const TranscodeOutcome made =
      make_copy(dir_ / "IMG_0004.MOV", dir_ / "IMG_0004.mp4", VideoSettings{}, &progress);
  ASSERT_EQ(made.ending, Ending::kDone) << made.reason;
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NEAR(progress.back(), 2.0, 0.1);

  const ProbeOutcome copy = probe(dir_ / "IMG_0004.mp4");
  ASSERT_EQ(copy.ending, Ending::kDone) << copy.reason;
  ASSERT_TRUE(copy.facts.video && copy.facts.audio);
  EXPECT_EQ(copy.facts.video->codec, "h264");
  EXPECT_EQ(copy.facts.video->profile, "High");
  EXPECT_EQ(copy.facts.video->pixel_format, "yuv420p");
  EXPECT_EQ(copy.facts.video->width, 240);
  EXPECT_EQ(copy.facts.video->height, 320);
  EXPECT_EQ(copy.facts.video->rotation, 0);
  EXPECT_EQ(copy.facts.audio->codec, "aac");
  EXPECT_EQ(copy.facts.location, "");
  EXPECT_NEAR(copy.facts.seconds.value_or(0), 2.0, 0.1);
  EXPECT_EQ(browser_problems(copy.facts), "");
  const std::vector<std::string> boxes =
      testing::top_boxes(testing::read_file(dir_ / "IMG_0004.mp4"));
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat);

  // Kept when asked for.
  VideoSettings keep;
  keep.keep_metadata = true;
  ASSERT_EQ(make_copy(dir_ / "IMG_0004.MOV", dir_ / "kept.mp4", keep).ending, Ending::kDone);
  EXPECT_EQ(probe(dir_ / "kept.mp4").facts.location, "+48.8577+002.2950/");
}

// A 10-bit HLG clip becomes an 8-bit BT.709 copy that looks as the SDR
// clip of the same pictures does: as bright, and as colourful (shown
// without the conversion, HLG in BT.2020 looks washed out).
TEST_F(FfmpegToolsTest, HlgClipToneMapped) {
  testing::make_sdr_clip(dir_ / "sdr.mp4");
  testing::make_hlg_clip(dir_ / "hlg.MOV");
  const ProbeOutcome source = probe(dir_ / "hlg.MOV");
  ASSERT_EQ(source.ending, Ending::kDone) << source.reason;
  EXPECT_EQ(source.facts.video->bit_depth, 10);
  EXPECT_EQ(source.facts.video->transfer, "arib-std-b67");

  const TranscodeOutcome made = make_copy(dir_ / "hlg.MOV", dir_ / "hlg.mp4", VideoSettings{});
  ASSERT_EQ(made.ending, Ending::kDone) << made.reason;
  const ProbeOutcome copy = probe(dir_ / "hlg.mp4");
  ASSERT_EQ(copy.ending, Ending::kDone) << copy.reason;
  EXPECT_EQ(copy.facts.video->bit_depth, 8);
  EXPECT_EQ(copy.facts.video->pixel_format, "yuv420p");
  EXPECT_EQ(copy.facts.video->transfer, "bt709");
  EXPECT_EQ(copy.facts.video->primaries, "bt709");
  EXPECT_EQ(copy.facts.video->matrix, "bt709");

  const testing::Colours reference = testing::colours(dir_ / "sdr.mp4");
  const testing::Colours mapped = testing::colours(dir_ / "hlg.mp4");
  EXPECT_NEAR(mapped.brightness, reference.brightness, 12) << "of 255";
  EXPECT_GT(mapped.colourfulness, 0.75 * reference.colourfulness);
  const testing::Colours untouched = testing::colours(dir_ / "hlg.MOV");
  EXPECT_LT(untouched.colourfulness, 0.6 * reference.colourfulness) << "the test tells them apart";
}

// Sources that cannot be read: each fails with the reason ffmpeg gives, and
// a container this program does not take is never opened as one.
TEST_F(FfmpegToolsTest, BrokenSources) {
  testing::make_phone_clip(dir_ / "whole.MOV");
  const std::string whole = testing::read_file(dir_ / "whole.MOV");
  testing::write_file(dir_ / "cut.MOV", whole.substr(0, whole.size() / 2));
  std::string noise;
  for (int i = 0; i < 40000; ++i) noise += static_cast<char>((i * 7919 + (i >> 3) * 104729) & 0xff);
  testing::write_file(dir_ / "noise.mov", noise);
  // A playlist of another file, which ffmpeg would otherwise follow.
  testing::write_file(dir_ / "playlist.mov", "#EXTM3U\n#EXTINF:2,\n" + dir_ / "whole.MOV" + "\n");
  testing::write_file(dir_ / "empty.mov", "");
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"cut.MOV", "moov atom not found; Invalid data found when processing input"},
      {"noise.mov", "Invalid data found when processing input"},
      {"playlist.mov", "Invalid data found when processing input"},
      {"empty.mov", "Invalid data found when processing input"},
  };
  for (const Case& c : cases) {
    const ProbeOutcome probed = probe(dir_ / c.name);
    EXPECT_EQ(probed.ending, Ending::kFailed) << c.name;
    EXPECT_EQ(probed.reason, c.reason) << c.name;
  }
}

// A clip cut short whose index comes first: its headers look whole, the
// copy ends early, and that is a failure, not a short copy.
TEST_F(FfmpegToolsTest, DataEndingEarly) {
  testing::make_phone_clip(dir_ / "whole.MOV");
  testing::run_tool("ffmpeg", {"-y", "-i", dir_ / "whole.MOV", "-c", "copy", "-movflags",
                               "+faststart", dir_ / "front.MOV"});
  const std::string front = testing::read_file(dir_ / "front.MOV");
  testing::write_file(dir_ / "cut.MOV", front.substr(0, front.size() / 2));
  const TranscodeOutcome made = make_copy(dir_ / "cut.MOV", dir_ / "cut.mp4", VideoSettings{});
  EXPECT_EQ(made.ending, Ending::kFailed);
  EXPECT_TRUE(made.reason.starts_with("its data ends after ")) << made.reason;
  EXPECT_TRUE(made.reason.ends_with(" of its 2.0 seconds")) << made.reason;
}

// Headers claiming frames too large are refused on the probe alone: what
// ffmpeg's decoders cannot even open shows no size, what they could is
// over the pixel budget.
TEST_F(FfmpegToolsTest, HugeFrameClaims) {
  struct Case {
    int width, height;
    const char* refusal;
  } cases[] = {
      {65535, 65535, "its header gives no usable frame size"},
      {16000, 15000, "16000 x 15000 pixels, over the limit of 200000000"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_ / ("claim-" + std::to_string(c.width) + ".avi");
    testing::make_avi_claiming(path, c.width, c.height);
    const ProbeOutcome probed = probe(path);
    ASSERT_EQ(probed.ending, Ending::kDone) << probed.reason;
    const VideoDecision decision = decide_video(probed.facts, VideoSettings{}, false);
    EXPECT_EQ(decision.kind, VideoDecision::Kind::kRefuse);
    EXPECT_EQ(decision.text, c.refusal);
  }
}

// A stop while ffmpeg works kills it: the transcode ends as stopped, and
// no ffmpeg is left, not even as a zombie.
TEST_F(FfmpegToolsTest, StopDuringTranscode) {
  testing::make_phone_clip(dir_ / "clip.MOV");
  const ProbeOutcome probed = probe(dir_ / "clip.MOV");
  ASSERT_EQ(probed.ending, Ending::kDone);
  const WebCopyPlan plan = decide_video(probed.facts, VideoSettings{}, false).plan;
  ASSERT_TRUE(children().empty());

  std::stop_source stop;
  std::set<pid_t> seen;
  std::jthread stopper([&] {
    // As soon as ffmpeg runs.
    while (seen.empty() && !stop.stop_requested()) {
      seen = children();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.request_stop();
  });
  const companion::UniqueFd source = testing::open_source(dir_ / "clip.MOV");
  const companion::UniqueFd output = testing::open_output(dir_ / ".clip.mp4");
  const TranscodeOutcome outcome =
      tools_.transcode(source.get(), output.get(), plan, nullptr, stop.get_token());
  stop.request_stop();
  stopper.join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(outcome.ending, Ending::kStopped) << outcome.reason;
  EXPECT_TRUE(children().empty());
  EXPECT_EQ(kill(*seen.begin(), 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // ffmpeg wrote only into the file it was given, which is the caller's to
  // remove; it made none of its own.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{".clip.mp4", "clip.MOV"}));

  // A stop that came first starts nothing.
  const ProbeOutcome after = tools_.probe(source.get(), stop.get_token());
  EXPECT_EQ(after.ending, Ending::kStopped);
}

TEST_F(FfmpegToolsTest, MissingProgram) {
  testing::make_avi_claiming(dir_ / "small.avi", 32, 24);
  FfmpegTools missing({"/nonexistent/ffmpeg", "/nonexistent/ffprobe"});
  const companion::UniqueFd source = testing::open_source(dir_ / "small.avi");
  const ProbeOutcome probed = missing.probe(source.get(), {});
  EXPECT_EQ(probed.ending, Ending::kFailed);
  EXPECT_EQ(probed.reason, "ffprobe cannot be started: No such file or directory");
}

}  // namespace
}  // namespace ombrelta::videos
