/*
 * Keeps a name in a fixed 255-byte array, with every append clamped to the room left so `length_`
 * fits a byte and an over-long text is cut silently. Ordering compares the shared prefix with
 * memcmp, then length. The lower-case searches fold only A to Z in `text` and expect `part`
 * already lower-case.
 */
#include "text/name_text.h"

#include <algorithm>
#include <cstring>

namespace ombrelta {

void NameText::assign(std::string_view text) {
  length_ = 0;
  *this += text;
}

NameText& NameText::operator+=(std::string_view text) {
  // The copy is clamped to the room left: with `length_` 250 and ten bytes given, n = min(10, 5) =
  // 5, so `length_` becomes 255.
  const std::size_t n = std::min(text.size(), kMax - length_);
  std::memcpy(bytes_.data() + length_, text.data(), n);
  length_ = static_cast<std::uint8_t>(length_ + n);
  return *this;
}

NameText& NameText::operator+=(char c) {
  if (length_ < kMax) bytes_[length_++] = c;
  return *this;
}

void NameText::erase(std::size_t pos, std::size_t count) {
  if (pos >= length_) return;
  // With `length_` 10, erase(8, 5) clamps `count` to 2; memmove then moves no bytes and `length_`
  // becomes 8.
  count = std::min(count, length_ - pos);
  std::memmove(bytes_.data() + pos, bytes_.data() + pos + count, length_ - pos - count);
  length_ = static_cast<std::uint8_t>(length_ - count);
}

void NameText::erase_all(char c) {
  // Kept bytes shift forward in order; the bytes left past the new end fall outside view().
  auto end = std::remove(bytes_.begin(), bytes_.begin() + length_, c);
  length_ = static_cast<std::uint8_t>(end - bytes_.begin());
}

std::strong_ordering operator<=>(const NameText& a, const NameText& b) {
  const std::size_t n = std::min(a.size(), b.size());
  // memcmp compares as unsigned char: capitals before small letters,
  // every byte above 127 after every ASCII byte.
  const int c = std::memcmp(a.bytes_.data(), b.bytes_.data(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  // Equal prefixes: the shorter text comes first, so "ab" sorts before "abc".
  return a.size() <=> b.size();
}

NameText join(std::string_view a, std::string_view b) {
  NameText t(a);
  t += b;
  return t;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` must hold at least `part.size()` bytes; both callers check this first.
bool lower_equal(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (lower(text[i]) != part[i]) return false;
  }
  return true;
}

}  // namespace

bool lower_starts_with(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && lower_equal(text, part);
}

bool lower_contains(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  // A first byte outside a to z equals lower(x) only when x is that same byte, so an exact-byte
  // search finds every place it can start.
  if (part[0] < 'a' || part[0] > 'z') {
    // A first byte that no capital stands for: the library finds it fast.
    for (std::size_t i = text.find(part[0]);
         i != std::string_view::npos && i + part.size() <= text.size();
         i = text.find(part[0], i + 1)) {
      if (lower_equal(text.substr(i), part)) return true;
    }
    return false;
  }
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (lower(text[i]) == part[0] && lower_equal(text.substr(i), part)) return true;
  }
  return false;
}

bool has_ascii_upper(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace ombrelta
