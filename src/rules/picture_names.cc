// Which picture names hold a picture to copy.
#include "rules/picture_names.h"

#include <string>

#include "text/name_text.h"

namespace ombrelta::copymaker {

bool has_picture_type(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (std::string_view type : {".jpg", ".jpeg", ".jpe", ".jfif", ".gif"}) {
    if (lower.size() > type.size() && lower.ends_with(type)) return true;
  }
  return false;
}

}  // namespace ombrelta::copymaker
