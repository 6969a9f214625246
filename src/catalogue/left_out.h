#pragma once

#include <string_view>

#include "platform/platform.h"

namespace ombrelta {

// The console line after a scan that had to leave entries out: `what`, the
// number left out and the bell; nothing when none was.
void left_out_line(Console& console, std::string_view what, int left_out);

}  // namespace ombrelta
