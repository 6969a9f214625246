#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelta::copymaker {

// What renditions and web copies share: the sources are told by the type
// their name ends in, chosen by an option that lists types.

// The name without its last type ("IMG_0001" of "IMG_0001.HEIC").
std::string_view stem_of(std::string_view name);

// The types of an option such as "--renditions TYPES" (a comma-separated
// list of `known` types, a leading dot allowed, letter case ignored, each
// kept once; or "none" for no types), or why it is not one.
struct ParsedTypes {
  std::optional<std::vector<std::string>> types;
  std::string error;
};
ParsedTypes parse_types(std::string_view option, const std::vector<std::string>& known);

// The place among `types` of the type `name` ends in, ignoring letter case;
// nothing for another type or a name with nothing before its type.
std::optional<std::size_t> type_place(std::string_view name, const std::vector<std::string>& types);

}  // namespace ombrelta::copymaker
