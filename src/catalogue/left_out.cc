/*
 * Reports how many entries a scan left out, as one console line ending in the bell; prints nothing
 * at zero.
 */
#include "catalogue/left_out.h"

#include <string>

#include "text/console_text.h"

namespace ombrelta {

void left_out_line(Console& console, std::string_view what, int left_out) {
  if (left_out == 0) return;
  console.console_line(std::string(what) + ": " + std::to_string(left_out) + " left out" + kBell);
}

}  // namespace ombrelta
