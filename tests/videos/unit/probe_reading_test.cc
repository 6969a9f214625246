#include "videos/probe_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrelta::videos {
namespace {

// ffprobe's output for a phone's HEVC clip turned a quarter and carrying
// its place (cut down to the fields that matter).
const char* const kTurnedPhoneClip = R"json({
 "streams": [
  {"index": 0, "codec_name": "hevc", "profile": "Main", "codec_type": "video",
   "width": 320, "height": 240, "sample_aspect_ratio": "1:1", "pix_fmt": "yuv420p",
   "r_frame_rate": "30/1", "avg_frame_rate": "30/1", "duration": "2.000000",
   "disposition": {"attached_pic": 0},
   "tags": {"handler_name": "VideoHandler", "vendor_id": "FFMP"},
   "side_data_list": [{"side_data_type": "Display Matrix", "rotation": 90}]},
  {"index": 1, "codec_name": "aac", "profile": "LC", "codec_type": "audio",
   "r_frame_rate": "0/0", "avg_frame_rate": "0/0", "duration": "2.000000",
   "disposition": {"attached_pic": 0}}
 ],
 "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "2.000000",
  "tags": {"major_brand": "qt  ", "encoder": "Lavf59.27.100", "location": "+48.8577+002.2950/"}}
})json";

// A 10-bit HLG clip, without sound.
const char* const kHlgClip = R"json({
 "streams": [
  {"index": 0, "codec_name": "hevc", "profile": "Main 10", "codec_type": "video",
   "width": 320, "height": 240, "sample_aspect_ratio": "1:1", "pix_fmt": "yuv420p10le",
   "color_range": "tv", "color_space": "bt2020nc", "color_transfer": "arib-std-b67",
   "color_primaries": "bt2020", "r_frame_rate": "30/1", "avg_frame_rate": "30/1",
   "duration": "2.000000", "disposition": {"attached_pic": 0}}
 ],
 "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2", "duration": "2.000000"}
})json";

TEST(ProbeReading, PhoneClips) {
  const ProbeReading turned = read_probe(kTurnedPhoneClip);
  ASSERT_TRUE(turned.facts) << turned.error;
  const VideoFacts& facts = *turned.facts;
  EXPECT_EQ(facts.container, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(facts.seconds, 2.0);
  EXPECT_EQ(facts.location, "+48.8577+002.2950/");
  ASSERT_TRUE(facts.video);
  EXPECT_EQ(facts.video->index, 0);
  EXPECT_EQ(facts.video->codec, "hevc");
  EXPECT_EQ(facts.video->width, 320);
  EXPECT_EQ(facts.video->height, 240);
  EXPECT_EQ(facts.video->bit_depth, 8);
  EXPECT_EQ(facts.video->rotation, 90);
  EXPECT_EQ(facts.video->frame_rate, 30.0);
  ASSERT_TRUE(facts.audio);
  EXPECT_EQ(facts.audio->index, 1);
  EXPECT_EQ(facts.audio->codec, "aac");

  const ProbeReading hlg = read_probe(kHlgClip);
  ASSERT_TRUE(hlg.facts) << hlg.error;
  ASSERT_TRUE(hlg.facts->video);
  EXPECT_EQ(hlg.facts->video->bit_depth, 10);
  EXPECT_EQ(hlg.facts->video->transfer, "arib-std-b67");
  EXPECT_EQ(hlg.facts->video->primaries, "bt2020");
  EXPECT_EQ(hlg.facts->video->matrix, "bt2020nc");
  EXPECT_EQ(hlg.facts->video->rotation, 0);
  EXPECT_FALSE(hlg.facts->audio);
  EXPECT_EQ(hlg.facts->location, "");
}

// One stream's fields as ffprobe may print them, older files and odd ones
// among them, and what is read of them.
TEST(ProbeReading, VideoStreamFields) {
  struct Case {
    const char* fields;
    int rotation, bit_depth, aspect_width, aspect_height;
    double frame_rate;
  } cases[] = {
      // The rotation of a display matrix, counted either way round.
      {R"("side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}])", 270, 8, 1, 1,
       0},
      {R"("side_data_list": [{"side_data_type": "Display Matrix", "rotation": 180.0}])", 180, 8, 1,
       1, 0},
      {R"("side_data_list": [{"side_data_type": "Display Matrix", "rotation": 89.6}])", 90, 8, 1, 1,
       0},
      // Older ffprobes and files: the "rotate" tag.
      {R"("tags": {"rotate": "270"})", 270, 8, 1, 1, 0},
      {R"("tags": {"rotate": "quarter"})", 0, 8, 1, 1, 0},
      // The matrix wins over the tag.
      {R"("tags": {"rotate": "90"}, "side_data_list": [{"side_data_type": "Display Matrix", "rotation": 0}])",
       0, 8, 1, 1, 0},
      {R"("side_data_list": [{"side_data_type": "Display Matrix", "rotation": 1e300}])", 0, 8, 1, 1,
       0},
      // Bit depth from ffprobe's count, else from the pixel format's name.
      {R"("pix_fmt": "yuv420p10le")", 0, 10, 1, 1, 0},
      {R"("pix_fmt": "p010le")", 0, 10, 1, 1, 0},
      {R"("pix_fmt": "yuv444p12le")", 0, 12, 1, 1, 0},
      {R"("pix_fmt": "yuv420p")", 0, 8, 1, 1, 0},
      {R"("pix_fmt": "yuv420p", "bits_per_raw_sample": "10")", 0, 10, 1, 1, 0},
      // Anamorphic frames (a camera's 1440 x 1080 shown 1920 wide).
      {R"("sample_aspect_ratio": "4:3")", 0, 8, 4, 3, 0},
      {R"("sample_aspect_ratio": "0:1")", 0, 8, 1, 1, 0},
      {R"("sample_aspect_ratio": "N/A")", 0, 8, 1, 1, 0},
      // The average rate, else the base rate; nothing of "0/0".
      {R"("avg_frame_rate": "30000/1001", "r_frame_rate": "60/1")", 0, 8, 1, 1, 30000.0 / 1001},
      {R"("avg_frame_rate": "0/0", "r_frame_rate": "240/1")", 0, 8, 1, 1, 240},
      {R"("avg_frame_rate": "0/0", "r_frame_rate": "1/0")", 0, 8, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"streams": [{"index": 0, "codec_type": "video", )") +
                             c.fields + R"(}], "format": {}})";
    const ProbeReading reading = read_probe(json);
    ASSERT_TRUE(reading.facts && reading.facts->video) << c.fields;
    const VideoStream& video = *reading.facts->video;
    EXPECT_EQ(video.rotation, c.rotation) << c.fields;
    EXPECT_EQ(video.bit_depth, c.bit_depth) << c.fields;
    EXPECT_EQ(video.aspect_width, c.aspect_width) << c.fields;
    EXPECT_EQ(video.aspect_height, c.aspect_height) << c.fields;
    EXPECT_DOUBLE_EQ(video.frame_rate, c.frame_rate) << c.fields;
  }
}

// Which streams count, the length and the place.
TEST(ProbeReading, StreamsLengthAndPlace) {
  // A cover picture before the video is no video; the first sound counts.
  const ProbeReading covered = read_probe(R"({"streams": [
    {"index": 0, "codec_type": "video", "codec_name": "mjpeg", "disposition": {"attached_pic": 1}},
    {"index": 1, "codec_type": "audio", "codec_name": "mp3"},
    {"index": 2, "codec_type": "video", "codec_name": "h264", "width": 64, "height": 48,
     "duration": "5.5"},
    {"index": 3, "codec_type": "audio", "codec_name": "aac"},
    {"index": 4, "codec_type": "data", "tags": {"com.apple.quicktime.location.ISO6709": "+12.3-045.6/"}}],
    "format": {"tags": {"com.apple.quicktime.location.accuracy.horizontal": "4.7"}}})");
  ASSERT_TRUE(covered.facts);
  ASSERT_TRUE(covered.facts->video);
  EXPECT_EQ(covered.facts->video->index, 2);
  EXPECT_EQ(covered.facts->audio->index, 1);
  // No length in the container: the video stream's.
  EXPECT_EQ(covered.facts->seconds, 5.5);
  EXPECT_EQ(covered.facts->location, "+12.3-045.6/");

  for (const char* format :
       {R"({"duration": "N/A"})", R"({"duration": "-3"})", R"({"duration": "inf"})", R"({})"}) {
    const ProbeReading reading =
        read_probe(std::string(R"({"streams": [], "format": )") + format + "}");
    ASSERT_TRUE(reading.facts) << format;
    EXPECT_FALSE(reading.facts->seconds) << format;
    EXPECT_FALSE(reading.facts->video) << format;
  }
  const ProbeReading tagged =
      read_probe(R"({"format": {"tags": {"location-eng": "+01.0+002.0/", "LOCATION": ""}}})");
  ASSERT_TRUE(tagged.facts);
  EXPECT_EQ(tagged.facts->location, "+01.0+002.0/");
}

// What a broken or hostile file could make ffprobe print never makes the
// reading fail, and values of the wrong type count as missing.
TEST(ProbeReading, OutputThatIsNotAProbe) {
  for (const char* text : {"", "not json", "[]", "{\"streams\": []}", "{\"format\": 3}",
                           "{\"format\": {}, \"streams\": [1, 2", "\xff\xfe{}"}) {
    const ProbeReading reading = read_probe(text);
    EXPECT_FALSE(reading.facts) << text;
    EXPECT_FALSE(reading.error.empty()) << text;
  }
  const ProbeReading odd = read_probe(R"({"format": {"duration": [], "tags": "x"},
    "streams": [7, {"codec_type": "video", "width": "wide", "height": -5, "index": "one",
     "side_data_list": {"rotation": 90}, "disposition": [], "pix_fmt": 10}]})");
  ASSERT_TRUE(odd.facts);
  ASSERT_TRUE(odd.facts->video);
  EXPECT_EQ(odd.facts->video->width, 0);
  EXPECT_EQ(odd.facts->video->height, 0);
  EXPECT_EQ(odd.facts->video->index, 1);  // its place in the list
  EXPECT_EQ(odd.facts->video->rotation, 0);
  EXPECT_FALSE(odd.facts->seconds);
}

}  // namespace
}  // namespace ombrelta::videos
