#pragma once

#include <string_view>

namespace ombrelta::copymaker {

// True for the names the index program takes as pictures: ".jp" or ".gif"
// anywhere in the name, ignoring ASCII letter case.
bool is_picture_name(std::string_view name);

// True when the name ends in a JPEG or GIF type (.jpg, .jpeg, .jpe, .jfif,
// .gif, any letter case). A picture name without one (notes.jpg.txt) holds
// no picture to copy.
bool has_picture_type(std::string_view name);

}  // namespace ombrelta::copymaker
