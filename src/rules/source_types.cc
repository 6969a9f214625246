// The types that tell sources of renditions and web copies, and the options
// that choose them.
#include "rules/source_types.h"

#include <algorithm>

#include "text/name_text.h"

namespace ombrelta::copymaker {

// Cuts at the last dot only, so "a.b.jpg" gives "a.b"; a name with no dot comes back whole.
std::string_view stem_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

ParsedTypes parse_types(std::string_view option, const std::vector<std::string>& known) {
  ParsedTypes parsed;
  const std::string lower = ascii_lower(option);
  // The option is lowered first, so "None" or "NONE" also gives an engaged but empty list of
  // types, and no error.
  if (lower == "none") {
    parsed.types.emplace();
    return parsed;
  }
  std::vector<std::string> types;
  std::string_view rest = lower;
  for (;;) {
    const std::size_t comma = rest.find(',');
    // Pieces are not trimmed, so "mov, avi" fails on " avi"; only one leading dot is dropped.
    std::string type(rest.substr(0, comma));
    if (type.starts_with('.')) type.erase(0, 1);
    // One unknown piece fails the whole option; the error quotes the option as given, and each
    // known type is followed by ", ", so it ends "..., webm, or none".
    if (std::find(known.begin(), known.end(), type) == known.end()) {
      std::string listed;
      for (const std::string& one : known) listed += one + ", ";
      parsed.error = "\"" + std::string(option) + "\": each type one of " + listed + "or none";
      return parsed;
    }
    // A repeated type keeps its first place: "avi,mov,avi" gives avi, mov.
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  parsed.types = std::move(types);
  return parsed;
}

std::optional<std::size_t> type_place(std::string_view name,
                                      const std::vector<std::string>& types) {
  const std::size_t dot = name.rfind('.');
  // A dot at place 0 (".mov") leaves nothing before the type.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string type = ascii_lower(name.substr(dot + 1));
  const auto found = std::find(types.begin(), types.end(), type);
  if (found == types.end()) return std::nullopt;
  return static_cast<std::size_t>(found - types.begin());
}

}  // namespace ombrelta::copymaker
