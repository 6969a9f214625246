/*
 * Warns when a listed name is not all lower case: one console line ending in the bell, counted in
 * a counter that stops at 255.
 */
#include "catalogue/case_warning.h"

#include <string>

#include "catalogue/catalogue.h"

namespace ombrelta {

void case_warning(Console& console, std::string_view listed, std::string_view shown,
                  std::uint8_t& counter) {
  if (!has_ascii_upper(listed)) return;
  console.console_line(console_safe(shown) + kBell);
  count_up(counter);
}

}  // namespace ombrelta
