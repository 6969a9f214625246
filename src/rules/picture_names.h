#pragma once

#include <string_view>

// The names the index program takes as pictures (is_picture_name) come from
// the index program's own picture scan.
#include "catalogue/scans.h"

namespace ombrelta::copymaker {

// True when the name ends in a JPEG or GIF type (.jpg, .jpeg, .jpe, .jfif,
// .gif, any letter case). A picture name without one (notes.jpg.txt) holds
// no picture to copy.
bool has_picture_type(std::string_view name);

}  // namespace ombrelta::copymaker
