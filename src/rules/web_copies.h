#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/entries.h"
#include "rules/made_from.h"
#include "rules/report.h"
#include "rules/source_types.h"

namespace ombrelta::copymaker {

// Web copies: an MP4 that every browser plays, made beside a video a phone
// or a camera wrote, named by the video's name without its last type plus
// ".mp4": IMG_0004.MOV becomes IMG_0004.mp4. The index program lists it.

// The types web copies are made from, lower case and without the dot, in
// the order that decides between two videos of one name: mov, m4v, 3gp,
// mts, m2ts, avi, mkv, webm.
std::vector<std::string> default_video_types();

// The types of a "--videos TYPES" option (a comma-separated list, or
// "none" for no web copies), or why it is not one.
ParsedTypes parse_video_types(std::string_view option);

// The place among `types` of the type `name` ends in, ignoring letter case;
// nothing when the name is no video source: another type, no name before
// the type, or a name holding ".mp" (the index program lists it already).
std::optional<std::size_t> video_type(std::string_view name, const std::vector<std::string>& types);

// The web copy's name of a video: its name without the last type, plus
// ".mp4".
std::string web_copy_name(std::string_view source);

// How a web copy was made: what, when changed, makes it again.
struct WebCopyHow {
  static constexpr std::string_view kSourceWord = "video";
  int quality = 0;  // x264's constant rate factor
  int box_width = 0;
  int box_height = 0;
  bool keep_metadata = false;
  friend bool operator==(const WebCopyHow&, const WebCopyHow&) = default;
};

// What a run remembers of a web copy it wrote.
using WebCopyFact = MadeFrom<WebCopyHow>;

// One video of a picture folder, and its web copy.
struct VideoPlan {
  std::string source;
  std::string name;                 // the web copy's name: the one stored when present
  bool present = false;             // a web copy of this program's stands at the name
  bool made_here = false;           // false: none is to be made (see `note`)
  bool beside_its_picture = false;  // a picture of the same stem stands beside it
  std::optional<Problem> note;
};

// The web copies of a folder listing `names` (in listing order): each
// video's, unless a file of the web copy's name (ignoring letter case)
// stands there that this program did not make, or an earlier type of
// `types` has a video of the same stem (ignoring case). `ours` tells a
// name holding a web copy this program wrote, still as written.
std::vector<VideoPlan> plan_web_copies(const std::vector<std::string>& names,
                                       const std::vector<std::string>& types,
                                       const std::function<bool(const std::string& name)>& ours);

// How web copies are made: what, when changed, makes them again.
struct WebCopySettings {
  int quality = 23;
  int box_width = 1920;
  int box_height = 1080;
  bool keep_metadata = false;
  bool force = false;
};

// The settings a web copy made now is made with.
WebCopyHow how_of(const WebCopySettings& settings);

// Why a web copy is made (again), by remake_made_from with the run's
// WebCopyHow; nothing when up to date.
std::optional<std::string> remake_web_copy(const std::optional<WebCopyFact>& remembered,
                                           const FileStamp& source,
                                           const WebCopySettings& settings);

}  // namespace ombrelta::copymaker
