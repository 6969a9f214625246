// The kinds of names a watched folder holds: the programs' own files, pages,
// pictures and the rest.
#include "watch/names.h"

#include <algorithm>
#include <cctype>

namespace ombrelta::watch {

namespace {

// Only the name's letters are lowered, so `part` must be given in lowercase; for example,
// "Photo.JPG" contains ".jp" because 'J' lowers to 'j'.
bool lower_contains(std::string_view name, std::string_view part) {
  const auto equal = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  return std::search(name.begin(), name.end(), part.begin(), part.end(), equal) != name.end();
}

}  // namespace

NameKind name_kind(std::string_view name) {
  // A second dot anywhere after the first character rules out kOwn: ".ombrelta-copies" is kOwn,
  // while ".ombrelta-page-x.html" falls through and becomes kPage.
  if (name.starts_with(".ombrelta-") && name.find('.', 1) == std::string_view::npos) {
    return NameKind::kOwn;
  }
  // The match is anywhere in the name and is tried before pictures, so "a.html.bak" and
  // "x.jpg.htm" are both pages.
  if (lower_contains(name, ".htm")) return NameKind::kPage;
  if (lower_contains(name, ".jp") || lower_contains(name, ".gif")) return NameKind::kPicture;
  return NameKind::kOther;
}

bool is_index_page_name(std::string_view name) {
  if (name == "index.html") return true;
  constexpr std::string_view kStart = "zdia";
  constexpr std::string_view kEnd = ".html";
  // The size test requires at least one digit, so "zdia.html" is rejected and "zdia0012.html"
  // leaves "0012".
  if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) ||
      !name.ends_with(kEnd)) {
    return false;
  }
  const std::string_view number =
      name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace ombrelta::watch
