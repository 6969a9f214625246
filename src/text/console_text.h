#pragma once

#include <string>
#include <string_view>

namespace ombrelta {

// The bell that ends every console line asking for attention.
inline constexpr char kBell = 7;

// A name or path as it may be shown on the console: every control byte
// (1 to 31 and 127) becomes "?", and so does each C1 control in UTF-8 (the
// byte pairs C2 80 to C2 9F), so a name cannot steer the terminal.
std::string console_safe(std::string_view name);

}  // namespace ombrelta
