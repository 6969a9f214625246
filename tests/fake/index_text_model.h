#pragma once

#include <string>
#include <string_view>

#include "pages/entity_table.h"

namespace ombrelta::testing {

// `text` as a page shows it: each byte that has an entity becomes it.
inline std::string with_entities(std::string_view text) {
  std::string out;
  for (char c : text) {
    const std::string_view entity = kEntities[static_cast<unsigned char>(c)];
    if (entity.empty()) {
      out += c;
    } else {
      out += entity;
    }
  }
  return out;
}

// What "index.txt" becomes on the index page, one byte at a time as the
// rules read it, without any of the program's reading or writing code.
struct IndexTextModel {
  std::string title;         // as read, before the entity table
  std::string introduction;  // as written, empty when there is none
};

// A Ctrl-Z ends the text wherever it stands. Every carriage return of the
// first line is dropped, its line feed ends it, and bytes after the 255th are
// lost. The rest is the introduction when anything but tab, line feed,
// carriage return and blank is left: each line feed a "<br>" line end, the
// carriage returns dropped, the other bytes through the entity table, and a
// "<p>" line last.
inline IndexTextModel index_text_model(std::string_view file) {
  const std::string_view text = file.substr(0, file.find('\x1a'));
  IndexTextModel out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == '\n') break;
    if (c != '\r' && out.title.size() < 255) out.title += c;
  }
  const std::string_view rest = text.substr(i);
  if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos) return out;
  for (char c : rest) {
    if (c == '\n') {
      out.introduction += "<br>\r\n";
    } else if (c != '\r') {
      out.introduction += with_entities(std::string_view(&c, 1));
    }
  }
  out.introduction += "<p>\r\n";
  return out;
}

}  // namespace ombrelta::testing
