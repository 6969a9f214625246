#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace ombrelta {

// A file name, or a relative path (a folder prefix and a name), as a table
// stores it: never cut, so that a link or a slideshow page names the file
// whatever the length of the path. Texts order as name texts do, byte by byte
// as unsigned values and a shorter prefix first, so paths of up to 255 bytes
// order exactly as name texts.
class PathText {
 public:
  PathText() = default;
  PathText(std::string_view text) : text_(text) {}  // NOLINT: texts convert freely
  PathText(const char* text) : text_(text) {}       // NOLINT

  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  bool contains(std::string_view part) const { return text_.find(part) != std::string::npos; }

  friend bool operator==(const PathText& a, const PathText& b) = default;
  // std::string compares its bytes as unsigned char, then by length.
  friend std::strong_ordering operator<=>(const PathText& a, const PathText& b) {
    return a.view() <=> b.view();
  }

 private:
  std::string text_;
};

}  // namespace ombrelta
