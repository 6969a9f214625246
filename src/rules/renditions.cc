// Which files become JPEG renditions, under which name, and when.
#include "rules/renditions.h"

#include <algorithm>
#include <map>

#include "text/name_text.h"

namespace ombrelta::copymaker {

namespace {

// Matches ".jp" or ".gif" anywhere in the name, not only at its end, so "a.jpg.png" counts and is
// never taken as a source.
bool holds_picture_type(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return lower.find(".jp") != std::string::npos || lower.find(".gif") != std::string::npos;
}

}  // namespace

// A type's place in this list decides between sources of one stem: heic at place 0 beats png at
// place 4.
std::vector<std::string> default_rendition_types() {
  return {"heic", "heif", "avif", "webp", "png", "tif", "tiff"};
}

ParsedTypes parse_rendition_types(std::string_view option) {
  return parse_types(option, default_rendition_types());
}

// A name holding a picture type is excluded before its type is looked up, whatever types the
// option gives.
std::optional<std::size_t> source_type(std::string_view name,
                                       const std::vector<std::string>& types) {
  if (holds_picture_type(name)) return std::nullopt;
  return type_place(name, types);
}

std::string rendition_name(std::string_view source, bool animated) {
  return std::string(stem_of(source)) + (animated ? ".gif" : ".jpg");
}

std::vector<RenditionPlan> plan_renditions(
    const std::vector<std::string>& names, const std::vector<std::string>& types,
    const std::function<bool(const std::string& name)>& ours,
    const std::function<bool(const std::string& source)>& animated) {
  // The pictures that may stand for a rendition, by their lower-case name.
  std::map<std::string, std::string> pictures;
  // Keyed by the whole lower-case name, so a later name differing only in case is dropped. The
  // length test keeps a bare ".jpg" from counting.
  for (const std::string& name : names) {
    const std::string lower = ascii_lower(name);
    for (std::string_view type : {".jpg", ".jpeg", ".jpe", ".gif"}) {
      if (lower.size() > type.size() && lower.ends_with(type)) pictures.emplace(lower, name);
    }
  }
  // The sources, by their type's place, then in listing order.
  std::vector<std::pair<std::size_t, std::size_t>> sources;  // type, place in the listing
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (auto type = source_type(names[i], types)) sources.emplace_back(*type, i);
  }
  // A stable sort keeps listing order within one type. If IMG.png is listed before IMG.heic,
  // IMG.heic still comes first and claims the stem.
  std::stable_sort(sources.begin(), sources.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::map<std::size_t, RenditionPlan> plans;  // by place in the listing
  // Lower-case stem: its source, and whether that source is an animation.
  std::map<std::string, std::pair<std::string, bool>> first_of_stem;
  for (const auto& [type, place] : sources) {
    const std::string* source = &names[place];
    RenditionPlan plan;
    plan.source = *source;
    // `animated` may be empty, and then no source is an animation.
    plan.animated = animated && animated(*source);
    plan.name = rendition_name(*source, plan.animated);
    const std::string stem = ascii_lower(stem_of(*source));
    // A later source of the same lower-case stem gets no rendition. Its note names the name the
    // first source's rendition takes, using the first source's animation flag.
    const auto [first, fresh] = first_of_stem.emplace(stem, std::pair(*source, plan.animated));
    if (!fresh) {
      const auto& [first_source, first_animated] = first->second;
      plan.note = Problem{*source, "no rendition: " + first_source + " makes " +
                                       rendition_name(*source, first_animated)};
      plans.emplace(place, std::move(plan));
      continue;
    }
    const std::string own_type = plan.animated ? ".gif" : ".jpg";
    std::string standing;
    // All four types are checked. Only a file of the rendition's own type that `ours` accepts
    // becomes the present rendition, keeping its stored letter case. The first other match, in
    // this order, is the picture standing for the source.
    for (std::string_view type_name : {".jpg", ".jpeg", ".jpe", ".gif"}) {
      const auto picture = pictures.find(stem + std::string(type_name));
      if (picture == pictures.end()) continue;
      if (type_name == own_type && ours(picture->second)) {
        plan.name = picture->second;
        plan.present = true;
        continue;
      }
      if (standing.empty()) standing = picture->second;
    }
    // A standing picture outranks a present rendition of ours: `present` and the name are reset,
    // so nothing at that name is replaced.
    if (!standing.empty()) {
      // A rendition of ours beside a picture standing for it is left alone.
      plan.present = false;
      plan.name = rendition_name(*source, plan.animated);
      plan.note = Problem{*source, "no rendition: " + standing + " stands for it"};
    } else {
      plan.made_here = true;
    }
    plans.emplace(place, std::move(plan));
  }
  // In listing order, as the pictures are.
  std::vector<RenditionPlan> ordered;
  // The map is ordered by listing place, which restores listing order after the sort by type.
  for (auto& [place, plan] : plans) ordered.push_back(std::move(plan));
  return ordered;
}

std::optional<std::string> remake_rendition(const std::optional<RenditionFact>& remembered,
                                            const FileStamp& source, const RenditionHow& how,
                                            bool force) {
  return remake_made_from(remembered, source, how, force);
}

}  // namespace ombrelta::copymaker
