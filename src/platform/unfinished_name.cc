/*
 * Builds and recognises unfinished page names: the prefix, the process as eight hex digits, a
 * dash, then the serial as eight hex digits.
 */
#include "platform/unfinished_name.h"

#include <algorithm>

namespace ombrelta {

namespace {

constexpr std::string_view kPrefix = ".ombrelta-page-";
constexpr std::size_t kDigits = 8;

}  // namespace

void append_hex(std::string& out, std::uint32_t value) {
  // Eight nibbles from the top down, zero-padded: 0x1a gives "0000001a".
  for (int shift = 28; shift >= 0; shift -= 4) out += "0123456789abcdef"[(value >> shift) & 0xf];
}

bool is_hex(std::string_view digits, std::size_t count) {
  return digits.size() == count && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string unfinished_page_name(std::uint32_t process, std::uint32_t serial) {
  std::string name(kPrefix);
  append_hex(name, process);
  name += '-';
  append_hex(name, serial);
  return name;
}

bool is_unfinished_page_name(std::string_view name) {
  // The length must be 15 + 8 + 1 + 8 = 32 before the parts are checked; upper-case hex fails
  // is_hex.
  if (name.size() != kPrefix.size() + 2 * kDigits + 1 || !name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  return is_hex(name.substr(0, kDigits), kDigits) && name[kDigits] == '-' &&
         is_hex(name.substr(kDigits + 1), kDigits);
}

}  // namespace ombrelta
