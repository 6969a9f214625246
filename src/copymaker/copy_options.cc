// The options that say which copies are made, and how.
#include "copymaker/copy_options.h"

#include "budget/pixel_budget.h"
#include "companion/command_line.h"

namespace ombrelta::copymaker {

namespace {

std::string copy_size_error(const std::string& text) { return parse_copy_size(text).error; }

std::string rendition_types_error(const std::string& text) {
  return parse_rendition_types(text).error;
}

// Names the first copy folder given twice, or nothing.
std::string repeated_folder(const std::vector<CopySize>& sizes) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (sizes[i].folder == sizes[j].folder) return sizes[i].folder;
    }
  }
  return "";
}

}  // namespace

void CopyOptions::add_to(CLI::App& app, CopySettings& settings) {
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
  CLI::Validator positive = CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 62);
  positive.description("");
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
}

std::string CopyOptions::finish(CopySettings& settings) const {
  settings.sizes.clear();
  if (copy_texts_.empty()) {
    settings.sizes = default_sizes();
  } else {
    for (const std::string& text : copy_texts_)
      settings.sizes.push_back(*parse_copy_size(text).size);
  }
  settings.rendition_types = renditions_text_.empty()
                                 ? default_rendition_types()
                                 : *parse_rendition_types(renditions_text_).types;
  if (const std::string folder = repeated_folder(settings.sizes); !folder.empty()) {
    return "--copy: the copy folder " + folder + " is named twice";
  }
  return "";
}

}  // namespace ombrelta::copymaker
