#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelta {

// The name of a page while it is being written, beside the page in the
// working folder: a dot name of this program's own form, ".ombrelta-page-"
// and two groups of eight lower-case hex digits (the process and a serial
// number). It holds no ".htm", ".jp", ".gif", "index.txt" nor any type of
// the link table, so that no listing of this run or of a run in a
// neighbouring folder picks it up, and nothing but this program makes such
// a name, so that a later run may remove the ones a killed run left.
std::string unfinished_name(std::uint32_t process, std::uint32_t serial);

// True for a name of the form above.
bool is_unfinished_name(std::string_view name);

// Appends `value` to `out` as eight lower-case hex digits.
void append_hex(std::string& out, std::uint32_t value);

// True when `digits` are `count` lower-case hex digits.
bool is_hex(std::string_view digits, std::size_t count);

}  // namespace ombrelta
