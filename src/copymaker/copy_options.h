#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "rules/settings.h"

namespace ombrelta::copymaker {

// The options of the companions that say which copies are made and how:
// --copy FOLDER=SIZE (repeatable), --renditions TYPES, --quality Q,
// --keep-metadata, --force,
// --max-pixels N and --max-seconds N; and those of the web copies of
// videos: --videos TYPES, --video-size WxH, --video-quality N,
// --max-video-seconds N and --live-photos.
class CopyOptions {
 public:
  void add_to(CLI::App& app, CopySettings& settings);
  // After the parse: sets the sizes of `settings` (the default ones when no
  // --copy was given); a usage error's text, or an empty one.
  std::string finish(CopySettings& settings) const;

 private:
  std::vector<std::string> copy_texts_;
  std::string renditions_text_;
  std::string videos_text_;
  std::string video_size_text_;
};

}  // namespace ombrelta::copymaker
