#include "videos/ffmpeg_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ombrelta::videos {
namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

WebCopyPlan plain_plan() {
  WebCopyPlan plan;
  plan.video_stream = 0;
  plan.audio_stream = 1;
  plan.width = 240;
  plan.height = 320;
  plan.quality = 23;
  plan.threads = 2;
  plan.seconds = 2.0;
  plan.source_pixels = 320 * 240;
  return plan;
}

TEST(FfmpegCommand, PlainCopy) {
  EXPECT_EQ(joined(transcode_arguments(plain_plan(), ToolUrls{})),
            "-hide_banner -nostdin -nostats -v error -y -threads 2"
            " -format_whitelist mov,mpegts,avi,matroska -protocol_whitelist file -i /dev/fd/3"
            " -map 0:0 -map 0:1"
            " -vf scale=w=240:h=320:flags=lanczos,setsar=1,format=yuv420p"
            " -c:v libx264 -profile:v high -pix_fmt yuv420p -crf 23 -c:a aac"
            " -movflags +faststart -map_metadata -1 -map_metadata:s -1 -map_chapters -1"
            " -threads 2 -progress pipe:1 -f mp4 /dev/fd/4");
}

// The differences from the plain copy that each part of a plan makes.
TEST(FfmpegCommand, WhatThePlanChanges) {
  auto has = [](const std::vector<std::string>& words, const std::string& part) {
    return (" " + joined(words) + " ").find(" " + part + " ") != std::string::npos;
  };
  WebCopyPlan plan = plain_plan();
  plan.audio_stream.reset();
  plan.video_stream = 3;
  std::vector<std::string> words = transcode_arguments(plan, ToolUrls{});
  EXPECT_TRUE(has(words, "-map 0:3 -vf"));
  EXPECT_FALSE(has(words, "-c:a aac"));

  plan = plain_plan();
  plan.keep_metadata = true;
  plan.quality = 30;
  plan.threads = 7;
  words = transcode_arguments(plan, ToolUrls{});
  EXPECT_TRUE(has(words, "-movflags +faststart+use_metadata_tags"));
  EXPECT_FALSE(has(words, "-map_metadata"));
  EXPECT_TRUE(has(words, "-crf 30"));
  EXPECT_EQ(std::count(words.begin(), words.end(), "7"), 2);  // decoder and encoder threads

  // No length in the headers: the copy stops at the longest allowed.
  plan = plain_plan();
  plan.seconds.reset();
  plan.most_seconds = 3600;
  EXPECT_TRUE(has(transcode_arguments(plan, ToolUrls{}), "-t 3600.000 -vf"));

  plan = plain_plan();
  plan.tone_map = ToneMap::kHlg;
  words = transcode_arguments(plan, ToolUrls{});
  EXPECT_TRUE(
      has(words, "-color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv"));
  EXPECT_TRUE(has(words, "-pix_fmt yuv420p"));
}

TEST(FfmpegCommand, FilterChains) {
  WebCopyPlan plan = plain_plan();
  EXPECT_EQ(filter_chain(plan), "scale=w=240:h=320:flags=lanczos,setsar=1,format=yuv420p");
  plan.limit_frame_rate = true;
  EXPECT_EQ(filter_chain(plan), "fps=60,scale=w=240:h=320:flags=lanczos,setsar=1,format=yuv420p");
  plan.limit_frame_rate = false;
  plan.tone_map = ToneMap::kHlg;
  EXPECT_EQ(
      filter_chain(plan),
      "zscale=w=240:h=320:f=lanczos:tin=arib-std-b67:pin=bt2020:min=bt2020nc:t=linear:npl=100,"
      "format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
      "zscale=t=bt709:m=bt709:r=tv,setsar=1,format=yuv420p");
  plan.tone_map = ToneMap::kPq;
  plan.matrix = "bt2020c";
  EXPECT_NE(filter_chain(plan).find("tin=smpte2084:pin=bt2020:min=bt2020c:"), std::string::npos);
}

TEST(FfmpegCommand, Probe) {
  EXPECT_EQ(joined(probe_arguments("/dev/fd/3")),
            "-hide_banner -v error -threads 1 -format_whitelist mov,mpegts,avi,matroska"
            " -protocol_whitelist file -print_format json -show_streams -show_format /dev/fd/3");
}

// Memory grows with threads and frames; processor time with the length and
// the frame; a video of unknown length gets the time of the longest.
// An animated PNG's GIF: the one container from its descriptor, frames on
// white at their own times, one palette, looping, no tags.
TEST(FfmpegCommand, AnimatedPng) {
  EXPECT_EQ(joined(animation_arguments(ToolUrls{})),
            "-hide_banner -nostdin -nostats -v error -xerror -y -threads 1"
            " -format_whitelist apng -protocol_whitelist file -f apng -i /dev/fd/3"
            " -filter_complex [0:v]format=rgba,split[frame][under];"
            "[under]lutrgb=r=255:g=255:b=255:a=255[white];"
            "[white][frame]overlay=format=rgb,split[shown][counted];"
            "[counted]palettegen=reserve_transparent=0[palette];[shown][palette]paletteuse"
            " -fps_mode passthrough -map_metadata -1 -loop 0 -f gif /dev/fd/4");
  const ChildLimits small = animation_limits(AnimationPlan{64, 48, 3});
  EXPECT_EQ(small.processor_seconds, 61u);
  // Every frame is held until the palette is made of them all.
  const ChildLimits many = animation_limits(AnimationPlan{1000, 1000, 100});
  EXPECT_GT(many.address_space, small.address_space + 100u * 1000 * 1000 * 3);
  EXPECT_EQ(many.processor_seconds, 60u + 100);
}

TEST(FfmpegCommand, Limits) {
  WebCopyPlan plan = plain_plan();
  const ChildLimits small = transcode_limits(plan);
  EXPECT_EQ(small.processor_seconds, 60u + 2 * 30);
  // Measured: the copy of a 1080p HDR clip took 1.2 GB of address space on
  // two threads, 2.4 GB on eight.
  plan.source_pixels = 1920.0 * 1080;
  EXPECT_GT(transcode_limits(plan).address_space, 1500000000u);
  EXPECT_EQ(transcode_limits(plan).processor_seconds, small.processor_seconds);
  plan.threads = 8;
  EXPECT_GT(transcode_limits(plan).address_space, 2900000000u);
  plan = plain_plan();
  plan.source_pixels = 3840.0 * 2160;
  EXPECT_GT(transcode_limits(plan).address_space, small.address_space);
  EXPECT_EQ(transcode_limits(plan).processor_seconds, 60u + 2 * 30 * 4);
  plan = plain_plan();
  plan.seconds.reset();
  plan.most_seconds = 100;
  EXPECT_EQ(transcode_limits(plan).processor_seconds, 60u + 100 * 30);
}

}  // namespace
}  // namespace ombrelta::videos
