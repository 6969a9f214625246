// What a copy folder holds of a picture, found as the index program finds it.
#include "rules/copy_lookup.h"

#include <optional>

namespace ombrelta::copymaker {

namespace {

std::optional<std::string_view> lookup(const FolderIndex& names, std::string_view name) {
  // The matches are the indices first to last. An exact byte match among them is taken; otherwise
  // the first is.
  const FolderIndex::Matches matches = names.find(name);
  if (matches.first == matches.last) return std::nullopt;
  for (std::size_t i = matches.first; i < matches.last; ++i) {
    if (names.at(i) == name) return names.at(i);
  }
  return names.at(matches.first);
}

}  // namespace

CopyFound find_copy(const FolderIndex& names, std::string_view picture) {
  CopyFound found;
  const auto plain = lookup(names, picture);
  // A pending "m_" copy wins over a plain one, and plain_too records that both stand.
  if (const auto pending = lookup(names, std::string("m_").append(picture))) {
    found.state = CopyFound::State::kPending;
    found.name = *pending;
    found.plain_too = plain.has_value();
  } else if (plain) {
    found.state = CopyFound::State::kPresent;
    found.name = *plain;
  }
  return found;
}

}  // namespace ombrelta::copymaker
