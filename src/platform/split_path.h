#pragma once

#include <string_view>
#include <utility>

namespace ombrelta {

// A path cut after its last '/': the folder part, its slash kept ("" for a
// name in the working folder), and the name.
std::pair<std::string_view, std::string_view> split_path(std::string_view path);

}  // namespace ombrelta
