#pragma once

#include <cstddef>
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

// Renditions: a JPEG picture made beside a picture the index program does
// not show (a phone's HEIC, a screenshot's PNG), named by the source's name
// without its last type plus ".jpg": IMG_0001.HEIC becomes IMG_0001.jpg.

// The types pictures are rendered from, lower case and without the dot, in
// the order that decides between two sources of one name: heic, heif,
// avif, webp, png, tif, tiff.
std::vector<std::string> default_rendition_types();

// The types of a "--renditions TYPES" option (a comma-separated list, or
// "none" for no renditions), or why it is not one.
ParsedTypes parse_rendition_types(std::string_view option);

// The place among `types` of the type `name` ends in, ignoring letter case;
// nothing when the name is no source: another type, no name before the
// type, or a name holding ".jp" or ".gif" (a picture of the index program
// already).
std::optional<std::size_t> source_type(std::string_view name,
                                       const std::vector<std::string>& types);

// The rendition's name of a source: its name without the last type, plus
// ".jpg", or ".gif" for an animation (an animated WebP or PNG).
std::string rendition_name(std::string_view source, bool animated = false);

// How a rendition was made: what, when changed, makes it again.
struct RenditionHow {
  static constexpr std::string_view kSourceWord = "source";
  int quality = 0;
  bool keep_metadata = false;
  friend bool operator==(const RenditionHow&, const RenditionHow&) = default;
};

// What a run remembers of a rendition it wrote.
using RenditionFact = MadeFrom<RenditionHow>;

// One source of a picture folder, and its rendition.
struct RenditionPlan {
  std::string source;
  std::string name;        // the rendition's name: the one stored when present
  bool present = false;    // a rendition of this program's stands at the name
  bool made_here = false;  // false: none is to be made (see `note`)
  bool animated = false;   // an animated GIF, not a JPEG picture
  std::optional<Problem> note;
};

// The renditions of a folder listing `names` (in listing order): each
// source's, unless a picture of its stem with .jpg, .jpeg, .jpe or .gif
// (ignoring letter case) stands for it, or an earlier type of `types` has
// a source of the same stem (ignoring case). `ours` tells a name holding a
// rendition this program wrote, still as written: at the rendition's name
// it is the rendition, not a picture standing for it. `animated` tells a
// source that is an animation: its rendition is a GIF picture.
std::vector<RenditionPlan> plan_renditions(
    const std::vector<std::string>& names, const std::vector<std::string>& types,
    const std::function<bool(const std::string& name)>& ours,
    const std::function<bool(const std::string& source)>& animated = nullptr);

// Why a rendition is made (again), by remake_made_from with the run's
// RenditionHow; nothing when up to date.
std::optional<std::string> remake_rendition(const std::optional<RenditionFact>& remembered,
                                            const FileStamp& source, const RenditionHow& how,
                                            bool force);

}  // namespace ombrelta::copymaker
