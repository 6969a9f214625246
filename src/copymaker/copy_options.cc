// The options that say which copies are made, and how.
#include "copymaker/copy_options.h"

#include <charconv>

#include "budget/pixel_budget.h"
#include "companion/command_line.h"
#include "companion/processors.h"

namespace ombrelta::copymaker {

namespace {

// These validators wrap the parse functions in CLI11's form, where an empty string accepts the
// value and any other text is the error shown. finish() later parses the same text again and
// dereferences the result without a check, which holds only because these checks passed first.
std::string copy_size_error(const std::string& text) { return parse_copy_size(text).error; }

std::string rendition_types_error(const std::string& text) {
  return parse_rendition_types(text).error;
}

std::string video_types_error(const std::string& text) { return parse_video_types(text).error; }

// The box of a --video-size "WxH" value, each side 2 to 16384 pixels.
std::optional<std::pair<int, int>> parse_video_size(std::string_view text) {
  int width = 0;
  int height = 0;
  const char* end = text.data() + text.size();
  // The width must be followed directly by an 'x' that is not the last character, and the height
  // must reach the end exactly. "1920x1080" gives 1920 and 1080, while "1920x" and "1920x1080p"
  // both fail. A leading '-' parses as a negative number and is then refused by the range check.
  auto [x, wrong] = std::from_chars(text.data(), end, width);
  if (wrong != std::errc() || x == end || *x != 'x') return std::nullopt;
  auto [last, wrong_height] = std::from_chars(x + 1, end, height);
  if (wrong_height != std::errc() || last != end || x + 1 == end || x == text.data())
    return std::nullopt;
  if (width < 2 || height < 2 || width > 16384 || height > 16384) return std::nullopt;
  return std::pair{width, height};
}

std::string video_size_error(const std::string& text) {
  return parse_video_size(text) ? "" : "not WxH, each 2 to 16384 pixels: " + text;
}

// Names the first copy folder given twice, or nothing.
std::string repeated_folder(const std::vector<CopySize>& sizes) {
  // Each size is compared with every earlier one. For the folders thumbs, medium, thumbs, it
  // returns thumbs at i = 2.
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (sizes[i].folder == sizes[j].folder) return sizes[i].folder;
    }
  }
  return "";
}

}  // namespace

void CopyOptions::add_to(CLI::App& app, CopySettings& settings) {
  // Each --copy value is checked when parsed but kept only as text. finish() turns the texts into
  // sizes.
  app.add_option("--copy", copy_texts_,
                 "Copies in the subfolder FOLDER, SIZE being h160 (high),\n"
                 "w300 (wide) or 1600x1200 (inside); repeatable; replaces\n"
                 "the default thumbs=h160 and medium=1600x1200")
      ->type_name("FOLDER=SIZE")
      ->allow_extra_args(false)  // one value each time: what follows may be a folder
      ->check(CLI::Validator(copy_size_error, "", "copy size"));
  app.add_option("--renditions", renditions_text_,
                 "Make a JPEG picture NAME.jpg of each NAME.TYPE of these\n"
                 "types, the first type winning for one NAME (default\n"
                 "heic,heif,avif,webp,png,tif,tiff; none: no renditions)")
      ->type_name("TYPES")
      ->check(CLI::Validator(rendition_types_error, "", "rendition types"));
  app.add_option("--quality", settings.quality,
                 "JPEG quality of the copies and renditions, 1 to 100\n(default 85)")
      ->type_name("Q")
      ->check(companion::quiet_range(1, 100));
  app.add_flag("--keep-metadata", settings.keep_metadata,
               "Keep EXIF (the GPS location too), XMP and IPTC in the copies");
  app.add_flag("--force", settings.force, "Make every copy again, even those up to date");
  // CLI::Range from 1 to 2^62 refuses zero for --max-pixels. The emptied description keeps the
  // range out of the option's help line.
  CLI::Validator positive = CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 62);
  positive.description("");
  // The help text is built at run time, so it shows the current values of kFramesBudget and
  // kDefaultMaxPixels.
  app.add_option("--max-pixels", settings.max_pixels,
                 "Refuse, before decoding, a picture whose header claims more\n"
                 "than N pixels in one frame or " +
                     std::to_string(kFramesBudget) + " times N in all its frames\n(default " +
                     std::to_string(kDefaultMaxPixels) + ")")
      ->type_name("N")
      ->check(positive);
  app.add_option("--max-seconds", settings.max_seconds,
                 "Give up on a picture whose decode and copies take more\n"
                 "than N seconds of processor time (default 120)")
      ->type_name("N")
      ->check(companion::quiet_range(1, 1'000'000));
  app.add_option("--videos", videos_text_,
                 "Make a web copy NAME.mp4 (H.264 and AAC) of each video\n"
                 "NAME.TYPE of these types, the first type winning for one\n"
                 "NAME (default mov,m4v,3gp,mts,m2ts,avi,mkv,webm; none: no\n"
                 "web copies)")
      ->type_name("TYPES")
      ->check(CLI::Validator(video_types_error, "", "video types"));
  app.add_option("--video-size", video_size_text_,
                 "The box web copies fit inside, never enlarged\n(default 1920x1080)")
      ->type_name("WxH")
      ->check(CLI::Validator(video_size_error, "", "video size"));
  app.add_option("--video-quality", settings.web_copies.quality,
                 "x264's constant rate factor of the web copies, 0 to 51,\n"
                 "lower is better (default 23)")
      ->type_name("N")
      ->check(companion::quiet_range(0, 51));
  app.add_option("--max-video-seconds", settings.max_video_seconds,
                 "Refuse, before decoding, a video that lasts longer than N\n"
                 "seconds (default 3600)")
      ->type_name("N")
      ->check(companion::quiet_range(1, 1'000'000));
  app.add_flag("--live-photos", settings.live_photos,
               "Make web copies of the motion of live photos too (a clip\n"
               "of at most 3 s beside a picture of its name)");
}

// This must run after the parse. Each dereference below relies on the validators of add_to having
// already refused any text that fails to parse.
std::string CopyOptions::finish(CopySettings& settings) const {
  settings.processors = companion::processor_count();
  // The sizes are cleared first, so a second call replaces the sizes rather than appending to
  // them.
  settings.sizes.clear();
  if (copy_texts_.empty()) {
    settings.sizes = default_sizes();
  } else {
    for (const std::string& text : copy_texts_)
      settings.sizes.push_back(*parse_copy_size(text).size);
  }
  // An empty text means the option was not given and selects the defaults.
  settings.rendition_types = renditions_text_.empty()
                                 ? default_rendition_types()
                                 : *parse_rendition_types(renditions_text_).types;
  settings.video_types =
      videos_text_.empty() ? default_video_types() : *parse_video_types(videos_text_).types;
  // Without --video-size, the box already held in settings.web_copies stays as it is.
  if (!video_size_text_.empty()) {
    const auto box = *parse_video_size(video_size_text_);
    settings.web_copies.box_width = box.first;
    settings.web_copies.box_height = box.second;
  }
  // The repeat check runs after the sizes are filled in, so it covers the default sizes as well.
  // The settings are complete either way; the returned text is a usage error for the caller to
  // report.
  if (const std::string folder = repeated_folder(settings.sizes); !folder.empty()) {
    return "--copy: the copy folder " + folder + " is named twice";
  }
  return "";
}

}  // namespace ombrelta::copymaker
