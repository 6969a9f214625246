// Which videos get a web copy, under which name, and when.
#include "rules/web_copies.h"

#include <algorithm>
#include <map>
#include <set>

#include "text/name_text.h"

namespace ombrelta::copymaker {

namespace {

// The types of pictures that make a short video beside them a live photo's
// motion.
bool is_picture_type(std::string_view lower_type) {
  // Built once, on the first call; the caller passes the type already in lower case.
  static const std::set<std::string_view> kTypes = {"jpg",  "jpeg", "jpe", "gif", "heic", "heif",
                                                    "avif", "webp", "png", "tif", "tiff", "dng"};
  return kTypes.contains(lower_type);
}

}  // namespace

std::vector<std::string> default_video_types() {
  return {"mov", "m4v", "3gp", "mts", "m2ts", "avi", "mkv", "webm"};
}

ParsedTypes parse_video_types(std::string_view option) {
  return parse_types(option, default_video_types());
}

std::optional<std::size_t> video_type(std::string_view name,
                                      const std::vector<std::string>& types) {
  // The whole lowered name is searched, so "clip.mp4" and also "trip.mp.mov" are no sources.
  if (ascii_lower(name).find(".mp") != std::string::npos) return std::nullopt;
  return type_place(name, types);
}

// The stem keeps its letter case: "IMG_0004.MOV" gives "IMG_0004.mp4".
std::string web_copy_name(std::string_view source) { return std::string(stem_of(source)) + ".mp4"; }

std::vector<VideoPlan> plan_web_copies(const std::vector<std::string>& names,
                                       const std::vector<std::string>& types,
                                       const std::function<bool(const std::string& name)>& ours) {
  // Of names that differ only in letter case, emplace keeps the first listed.
  std::map<std::string, std::string> by_lower;  // every name, by its lower-case name
  std::set<std::string> picture_stems;          // lower case
  for (const std::string& name : names) {
    const std::string lower = ascii_lower(name);
    by_lower.emplace(lower, name);
    const std::size_t dot = lower.rfind('.');
    // A name such as ".jpg", with its dot at place 0, gives no stem.
    if (dot != std::string::npos && dot > 0 && is_picture_type(lower.substr(dot + 1))) {
      picture_stems.insert(lower.substr(0, dot));
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> sources;  // type, place in the listing
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (auto type = video_type(names[i], types)) sources.emplace_back(*type, i);
  }
  // Sorting by type place alone keeps listing order within one type. With types mov then avi and
  // the listing "a.avi", "a.mov", a.mov is met first and claims stem "a".
  std::stable_sort(sources.begin(), sources.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::map<std::size_t, VideoPlan> plans;            // by place in the listing
  std::map<std::string, std::string> first_of_stem;  // lower-case stem: its video
  for (const auto& [type, place] : sources) {
    const std::string& source = names[place];
    VideoPlan plan;
    plan.source = source;
    plan.name = web_copy_name(source);
    const std::string stem = ascii_lower(stem_of(source));
    plan.beside_its_picture = picture_stems.contains(stem);
    // A stem already claimed by an earlier video gets only a note, naming the video that makes the
    // copy.
    const auto [first, fresh] = first_of_stem.emplace(stem, source);
    if (!fresh) {
      plan.note = Problem{source, "no web copy: " + first->second + " makes " + plan.name};
    } else if (const auto there = by_lower.find(stem + ".mp4"); there == by_lower.end()) {
      plan.made_here = true;
    } else if (ours(there->second)) {
      plan.name = there->second;
      plan.present = true;
      plan.made_here = true;
    } else {
      // made_here stays false: a file of the copy's name that this program did not write is left
      // alone.
      plan.note = Problem{source, "no web copy: " + there->second +
                                      " is there, not made by this program: never replaced"};
    }
    // Keyed by place in the listing, so the plans come back in listing order, not in type order.
    plans.emplace(place, std::move(plan));
  }
  std::vector<VideoPlan> ordered;
  for (auto& [place, plan] : plans) ordered.push_back(std::move(plan));
  return ordered;
}

WebCopyHow how_of(const WebCopySettings& settings) {
  return {settings.quality, settings.box_width, settings.box_height, settings.keep_metadata};
}

std::optional<std::string> remake_web_copy(const std::optional<WebCopyFact>& remembered,
                                           const FileStamp& source,
                                           const WebCopySettings& settings) {
  // The remembered how is compared with the one made from these settings; force comes from the
  // settings too.
  return remake_made_from(remembered, source, how_of(settings), settings.force);
}

}  // namespace ombrelta::copymaker
