/*
 * Splits a path after its last slash into a folder part and a name.
 */
#include "platform/split_path.h"

namespace ombrelta {

std::pair<std::string_view, std::string_view> split_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // With no slash, the folder is empty and the whole path is the name.
  if (slash == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace ombrelta
