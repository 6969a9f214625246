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
std::string unfinished_page_name(std::uint32_t process, std::uint32_t serial);

// True for a name of the form above.
bool is_unfinished_page_name(std::string_view name);

// Makes a file under a fresh unfinished name of `process`: `make(name)`
// creates it and returns false only when the name is taken (a file that a
// killed run of the same process number left), and then the next serial
// number after `serial` is tried. The name tried last.
template <class Make>
std::string make_unfinished(std::uint32_t process, std::uint32_t& serial, Make make) {
  std::string name;
  do {
    name = unfinished_page_name(process, ++serial);
  } while (!make(name));
  return name;
}

// What a run says on the error stream, and only there, when it waits for
// another run in its folder to end (the console shows what it always did).
inline constexpr std::string_view kWaitingLine = "Waiting for another run in this folder to end";
// Appends `value` to `out` as eight lower-case hex digits.
void append_hex(std::string& out, std::uint32_t value);

// True when `digits` are `count` lower-case hex digits.
bool is_hex(std::string_view digits, std::size_t count);

}  // namespace ombrelta
