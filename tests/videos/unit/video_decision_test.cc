/*
 * Tests the choices made about a video from its probed facts. decide_video refuses a clip over the
 * pixel or length limits or without a usable frame size, passes over one with no video stream or a
 * live photo's motion, and otherwise plans a web copy whose size, streams, tone mapping and
 * settings are checked here. browser_problems lists what keeps an existing MP4 from playing in
 * browsers, and shortfall reports data that ends well before the stated length.
 */
#include "videos/video_decision.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrelta::videos {
namespace {

using Kind = VideoDecision::Kind;

// Builds the base every case edits: an HEVC yuv420p picture of the given size at 30 frames a
// second as stream 0, AAC sound as stream 1, and 2 seconds unless another length is given. Each
// test then changes only the fields its rule reads.
VideoFacts clip(int width, int height, std::optional<double> seconds = 2.0) {
  VideoFacts facts;
  facts.container = "mov,mp4,m4a,3gp,3g2,mj2";
  facts.seconds = seconds;
  VideoStream video;
  video.index = 0;
  video.codec = "hevc";
  video.width = width;
  video.height = height;
  video.pixel_format = "yuv420p";
  video.frame_rate = 30;
  facts.video = video;
  facts.audio = AudioStream{1, "aac"};
  return facts;
}

// Refused before anything decodes it, passed over, or made.
TEST(VideoDecision, RefusedPassedOverOrMade) {
  // Variants of the base clip: no video stream at all, a zero width, and an unknown length.
  VideoFacts no_video = clip(320, 240);
  no_video.video.reset();
  VideoFacts no_size = clip(0, 240);
  VideoFacts no_length = clip(320, 240, std::nullopt);
  // Each case gives the facts, whether the clip sits beside its picture, whether live photos are
  // wanted, and the expected kind and text; a made clip carries an empty text.
  struct Case {
    const char* what;
    VideoFacts facts;
    bool beside_its_picture;
    bool live_photos;
    Kind kind;
    std::string text;
  } cases[] = {
      {"a plain clip", clip(320, 240), false, false, Kind::kMake, ""},
      {"a header claiming 65535 x 65535", clip(65535, 65535), false, false, Kind::kRefuse,
       "65535 x 65535 pixels, over the limit of 200000000"},
      {"just within the pixels", clip(20000, 10000), false, false, Kind::kMake, ""},
      {"one row over them", clip(20000, 10001), false, false, Kind::kRefuse,
       "20000 x 10001 pixels, over the limit of 200000000"},
      {"longer than the limit", clip(320, 240, 3600.5), false, false, Kind::kRefuse,
       "3601 seconds long, over the limit of 3600"},
      {"as long as the limit", clip(320, 240, 3600), false, false, Kind::kMake, ""},
      {"no frame size", no_size, false, false, Kind::kRefuse,
       "its header gives no usable frame size"},
      {"no video stream", no_video, false, false, Kind::kPassOver, "holds no video stream"},
      {"a live photo's motion", clip(320, 240, 2.9), true, false, Kind::kPassOver,
       "the motion of a live photo"},
      {"its length rounded up", clip(320, 240, 3.03), true, false, Kind::kPassOver,
       "the motion of a live photo"},
      {"a live photo's motion, asked for", clip(320, 240, 2.9), true, true, Kind::kMake, ""},
      {"a short clip alone", clip(320, 240, 2.9), false, false, Kind::kMake, ""},
      {"a longer clip beside a picture", clip(320, 240, 3.5), true, false, Kind::kMake, ""},
      {"no length beside a picture", no_length, true, false, Kind::kMake, ""},
  };
  // Default settings, whose limits the expected texts name as 200000000 pixels and 3600 seconds.
  // 20000 x 10000 is exactly 200000000 and is made, while 20000 x 10001 is 200020000 and refused.
  // 3600.5 seconds is refused and shown rounded as 3601. Beside its picture, 2.9 and even 3.03
  // seconds count as a live photo's motion, but 3.5 or an unknown length do not.
  const VideoSettings settings;
  for (const Case& c : cases) {
    // A copy for each case, so one case's live_photos never carries into the next.
    VideoSettings these = settings;
    these.live_photos = c.live_photos;
    const VideoDecision decision = decide_video(c.facts, these, c.beside_its_picture);
    EXPECT_EQ(decision.kind, c.kind) << c.what;
    EXPECT_EQ(decision.text, c.text) << c.what;
  }
}

// The web copy's size: upright, inside the box, never enlarged, even.
TEST(VideoDecision, WebCopySize) {
  // Traced sizes: 3840 x 2160 turned 90 degrees stands 2160 x 3840, so the 1080 height binds and
  // the width 2160 x 1080 / 3840 = 607.5 comes out as the even 608. Pixels of 4:3 make 1440 wide
  // show as 1920, and pixels of 8:9 make 720 show as 640. 4000 x 3 scales by 0.48 to a height of
  // 1.44, held at 2.
  struct Case {
    int width, height, rotation, aspect_width, aspect_height, box_width, box_height;
    int copy_width, copy_height;
  } cases[] = {
      {320, 240, 0, 1, 1, 1920, 1080, 320, 240},   // never enlarged
      {320, 240, 90, 1, 1, 1920, 1080, 240, 320},  // a phone held upright
      {320, 240, 270, 1, 1, 1920, 1080, 240, 320},   {320, 240, 180, 1, 1, 1920, 1080, 320, 240},
      {3840, 2160, 0, 1, 1, 1920, 1080, 1920, 1080},  // 4K to the box
      {3840, 2160, 90, 1, 1, 1920, 1080, 608, 1080},  // upright: the height binds
      {1440, 1080, 0, 4, 3, 1920, 1080, 1920, 1080},  // wide pixels, shown 1920 wide
      {720, 480, 0, 8, 9, 1920, 1080, 640, 480},      // narrow ones
      {321, 241, 0, 1, 1, 1920, 1080, 320, 240},      // odd sides made even
      {4000, 3, 0, 1, 1, 1920, 1080, 1920, 2},        // never below 2
      {1920, 1080, 0, 1, 1, 640, 640, 640, 360},
  };
  for (const Case& c : cases) {
    VideoFacts facts = clip(c.width, c.height);
    // Only rotation, pixel aspect and box change per case. The length stays 2 seconds so every
    // clip is made, which the ASSERT below requires before the plan is read.
    facts.video->rotation = c.rotation;
    facts.video->aspect_width = c.aspect_width;
    facts.video->aspect_height = c.aspect_height;
    VideoSettings settings;
    settings.box_width = c.box_width;
    settings.box_height = c.box_height;
    const VideoDecision decision = decide_video(facts, settings, false);
    ASSERT_EQ(decision.kind, Kind::kMake);
    EXPECT_EQ(decision.plan.width, c.copy_width) << c.width << "x" << c.height << " " << c.rotation;
    EXPECT_EQ(decision.plan.height, c.copy_height)
        << c.width << "x" << c.height << " " << c.rotation;
  }
}

// What else the plan carries over from the facts and the settings.
TEST(VideoDecision, PlanOfTheCopy) {
  // Stream numbers, quality, metadata and thread settings pass straight into the plan, as does the
  // 2-second length. A clip at 240 frames a second asks for its rate to be limited; the same clip
  // at 60 below does not.
  VideoSettings settings;
  settings.quality = 18;
  settings.keep_metadata = true;
  settings.threads = 3;
  VideoFacts facts = clip(320, 240);
  facts.video->index = 2;
  facts.audio->index = 5;
  facts.video->frame_rate = 240;
  WebCopyPlan plan = decide_video(facts, settings, false).plan;
  EXPECT_EQ(plan.video_stream, 2);
  EXPECT_EQ(plan.audio_stream, 5);
  EXPECT_TRUE(plan.limit_frame_rate);
  EXPECT_EQ(plan.tone_map, ToneMap::kNone);
  EXPECT_EQ(plan.quality, 18);
  EXPECT_TRUE(plan.keep_metadata);
  EXPECT_EQ(plan.threads, 3);
  EXPECT_EQ(plan.seconds, 2.0);

  facts.video->frame_rate = 60;
  facts.audio.reset();
  // An HLG transfer name asks for HLG tone mapping, and a known matrix name passes unchanged; with
  // the sound removed the plan names no audio stream.
  facts.video->transfer = "arib-std-b67";
  facts.video->matrix = "bt2020c";
  plan = decide_video(facts, settings, false).plan;
  EXPECT_FALSE(plan.limit_frame_rate);
  EXPECT_FALSE(plan.audio_stream);
  EXPECT_EQ(plan.tone_map, ToneMap::kHlg);
  EXPECT_EQ(plan.matrix, "bt2020c");

  // A name the filters do not know never reaches them.
  facts.video->transfer = "smpte2084";
  // A PQ transfer gives PQ tone mapping. A matrix name followed by filter text is cut to its known
  // part, bt2020nc, so the rest never lands in a filter string.
  facts.video->matrix = "bt2020nc:t=linear,drawtext";
  plan = decide_video(facts, settings, false).plan;
  EXPECT_EQ(plan.tone_map, ToneMap::kPq);
  EXPECT_EQ(plan.matrix, "bt2020nc");
}

// An MP4 that is already there: what keeps it from playing everywhere.
TEST(VideoDecision, BrowserProblems) {
  // Builds an MP4's facts from codec, pixel format, bit depth, transfer, sound and location; an
  // empty sound name removes the audio stream.
  auto mp4 = [](const char* codec, const char* pixels, int depth, const char* transfer,
                const char* sound, const char* location) {
    VideoFacts facts = clip(320, 240);
    facts.video->codec = codec;
    facts.video->pixel_format = pixels;
    facts.video->bit_depth = depth;
    facts.video->transfer = transfer;
    if (*sound == '\0')
      facts.audio.reset();
    else
      facts.audio->codec = sound;
    facts.location = location;
    return facts;
  };
  // Several problems join with a comma and a space, as with HEVC video, 10-bit and HDR for one HLG
  // clip. yuvj420p counts as 4:2:0, and a missing transfer or sound raises nothing.
  struct Case {
    VideoFacts facts;
    const char* problems;
  } cases[] = {
      {mp4("h264", "yuv420p", 8, "bt709", "aac", ""), ""},
      {mp4("h264", "yuvj420p", 8, "", "", ""), ""},
      {mp4("hevc", "yuv420p10le", 10, "arib-std-b67", "aac", ""), "HEVC video, 10-bit, HDR"},
      {mp4("h264", "yuv422p", 8, "bt709", "aac", ""), "not 4:2:0"},
      {mp4("h264", "yuv420p", 8, "smpte2084", "aac", ""), "HDR"},
      {mp4("h264", "yuv420p", 8, "bt709", "ac3", ""), "AC3 sound"},
      {mp4("h264", "yuv420p", 8, "bt709", "aac", "+48.8577+002.2950/"), "carries a location"},
  };
  for (const Case& c : cases) EXPECT_EQ(browser_problems(c.facts), c.problems);
}

// Only larger gaps are reported, with both times to one decimal. A gap of 0.4 in 2 seconds and one
// of 4 in 100 pass, while 0.77 of 2 seconds (shown as 0.8) and 94 of 100 are reported. An unknown
// length gives nothing.
TEST(VideoDecision, Shortfall) {
  EXPECT_EQ(shortfall(2.0, 2.0), "");
  EXPECT_EQ(shortfall(2.0, 1.6), "");  // a sound stream a little longer than the picture
  EXPECT_EQ(shortfall(2.0, 0.77), "its data ends after 0.8 of its 2.0 seconds");
  EXPECT_EQ(shortfall(100.0, 96.0), "");
  EXPECT_EQ(shortfall(100.0, 94.0), "its data ends after 94.0 of its 100.0 seconds");
  EXPECT_EQ(shortfall(std::nullopt, 0), "");
}

}  // namespace
}  // namespace ombrelta::videos
