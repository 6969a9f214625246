#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace ombrelta {

// Warns about a name that is not all lower case: when `listed` holds a letter
// A to Z, prints `shown` (the entry as it will be stored) and the bell as one
// console line and counts it. The warning comes before the entry is stored.
void case_warning(Console& console, std::string_view listed, std::string_view shown,
                  std::uint8_t& counter);

}  // namespace ombrelta
